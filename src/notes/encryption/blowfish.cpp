#include "notes/encryption/blowfish.h"

#include "notes/encryption/secrettext.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace kn {

namespace {

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

gcry_cipher_hd_t handle(void* h) { return static_cast<gcry_cipher_hd_t>(h); }

// The library takes each half of a block most significant byte first; the
// stored blocks keep each half little-endian.
void swapHalves(char* data, qsizetype length)
{
    for (qsizetype i = 0; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        w = __builtin_bswap64(w);       // all 8 bytes reversed ...
        w = (w << 32) | (w >> 32);      // ... and the halves back in their places
        std::memcpy(data + i, &w, 8);
    }
}

bool isBlank(const QByteArray& b)
{
    for (char c : b)
        if (c != ' ')
            return false;
    return true;
}

qsizetype trimmedLength(const char* data, qsizetype length)
{
    while (length > 0 && data[length - 1] == ' ')
        --length;
    return length;
}

} // namespace

BlowfishCipher::BlowfishCipher()
{
    initLibrary();
    gcry_cipher_hd_t h = nullptr;
    if (gcry_cipher_open(&h, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0) == 0) {
        // The cipher has no weak keys of its own: every password must work.
        gcry_cipher_ctl(h, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
        m_handle = h;
    }
}

BlowfishCipher::~BlowfishCipher()
{
    if (m_handle)
        gcry_cipher_close(handle(m_handle));   // the library overwrites its tables
    wipeBytes(m_key32);
}

bool BlowfishCipher::setKey(const char* key, int length)
{
    if (!key || length <= 0 || length > kMaxKeyBytes || !m_handle)
        return false;
    const gcry_error_t rc = gcry_cipher_setkey(handle(m_handle), key, size_t(length));
    m_hasKey = rc == 0 || gcry_err_code(rc) == GPG_ERR_WEAK_KEY;
    return m_hasKey;
}

bool BlowfishCipher::crypt(char* data, qsizetype length, bool encipher)
{
    if (!m_hasKey || length < 0 || length % 8 != 0)
        return false;
    if (length == 0)
        return true;
    swapHalves(data, length);
    const gcry_error_t rc = encipher ? gcry_cipher_encrypt(handle(m_handle), data, size_t(length), nullptr, 0)
                                     : gcry_cipher_decrypt(handle(m_handle), data, size_t(length), nullptr, 0);
    swapHalves(data, length);
    return rc == 0;
}

bool BlowfishCipher::encipherBuffer(char* data, qsizetype length) { return crypt(data, length, true); }

bool BlowfishCipher::decipherBuffer(char* data, qsizetype length) { return crypt(data, length, false); }

// A change of key costs 521 block encipherments: schedule only a new one.
bool BlowfishCipher::useKey32(const QByteArray& key)
{
    const QByteArray key32 = key.left(kKey32Bytes);
    if (m_hasKey && key32 == m_key32)
        return true;
    wipeBytes(m_key32);
    m_key32 = QByteArray(key32.constData(), key32.size());
    if (!setKey(m_key32.constData(), int(m_key32.size()))) {
        m_hasKey = false;
        return false;
    }
    return true;
}

QByteArray BlowfishCipher::encryptString(const QByteArray& key, const QByteArray& text)
{
    QByteArray result(kFrameBytes, ' ');
    if (isBlank(key) || isBlank(text) || !useKey32(key))
        return result;
    // The text in 6128 bytes; its length without trailing blanks, at most 6120.
    const qsizetype textBytes = std::min<qsizetype>(text.size(), kWorkBytes);
    const qsizetype n = std::min<qsizetype>(trimmedLength(text.constData(), textBytes), kMaxTextBytes);
    // The next multiple of 8 above n: a whole block of zeros follows a text
    // whose length is one.
    const qsizetype size = n - n % 8 + 8;
    QByteArray lengthBlock = QByteArray::number(size).leftJustified(8, ' ');
    // The text, 8 zero bytes, blanks; only the first `size` bytes are enciphered.
    char* out = result.data();
    char* work = out + 8;
    std::memcpy(work, text.constData(), size_t(n));
    std::memset(work + n, 0, 8);
    encipherBuffer(work, size);
    encipherBuffer(lengthBlock.data(), 8);
    std::memcpy(out, lengthBlock.constData(), 8);
    return result;
}

QByteArray BlowfishCipher::decryptString(const QByteArray& key, const QByteArray& framed, bool* frameOk)
{
    if (frameOk)
        *frameOk = false;
    if (isBlank(key) || framed.size() <= 8)
        return framed.left(trimmedLength(framed.constData(), framed.size()));
    if (!useKey32(key))
        return framed.left(trimmedLength(framed.constData(), framed.size()));
    QByteArray lengthBlock = framed.left(8);
    decipherBuffer(lengthBlock.data(), 8);
    qsizetype size = 0;
    for (char c : lengthBlock) {
        if (c < '0' || c > '9')
            break;
        size = size * 10 + (c - '0');
    }
    // The data: the frame from its ninth byte, blank-filled to the frame's length.
    QByteArray data = framed.mid(8);
    data.append(QByteArray(8, ' '));
    // A length that is no whole number of blocks, or that runs past the data,
    // deciphers nothing: a wrong key or a damaged block.
    bool ok = size > 0 && size % 8 == 0 && size <= data.size();
    if (ok)
        decipherBuffer(data.data(), size);
    // The enciphered part always ends in a zero byte after the text; a frame
    // cut short or patched together deciphers its last block to noise.
    ok = ok && data.at(size - 1) == '\0';
    if (frameOk)
        *frameOk = ok;
    const qsizetype zero = data.indexOf('\0', 1);
    qsizetype end = zero >= 0 ? zero : data.size();
    end = trimmedLength(data.constData(), end);
    QByteArray result = data.left(end);
    wipeBytes(data);
    wipeBytes(lengthBlock);
    return result;
}

} // namespace kn
