#pragma once
// The program's cipher: standard Blowfish (64-bit blocks, keys of 1 to 56
// bytes) in electronic-codebook mode on 8-byte blocks, and the string framing
// that turns an entry's text of up to 6120 bytes into a fixed 6144-byte
// enciphered block and back. The block is a stored format: each block's two
// halves are 32-bit little-endian words, the key bytes enter the schedule
// most significant first, and the frame starts with the enciphered length.
//
//   BlowfishCipher c;
//   QByteArray block = c.encryptString(key, text);   // 6144 bytes
//   QByteArray back  = c.decryptString(key, block);  // text, trailing blanks dropped
#include <QByteArray>

namespace kn {

class BlowfishCipher {
public:
    static constexpr int kFrameBytes = 6144;     // the framed cipher text
    static constexpr int kWorkBytes = 6128;      // the part of a text the frame carries
    static constexpr int kMaxTextBytes = 6120;   // what survives of a text
    static constexpr int kMaxKeyBytes = 56;
    static constexpr int kKey32Bytes = 31;       // what a string key keeps of its key

    // No key is scheduled: enciphering is refused until a key is set.
    BlowfishCipher();
    ~BlowfishCipher();
    BlowfishCipher(const BlowfishCipher&) = delete;
    BlowfishCipher& operator=(const BlowfishCipher&) = delete;

    // Schedules a key of 1 to 56 bytes; false, with nothing changed, otherwise.
    bool setKey(const char* key, int length);
    bool hasKey() const { return m_hasKey; }

    // Enciphers (deciphers) each 8-byte block in place, in order. False, with
    // nothing changed, when the length is not a multiple of 8 or no key is set.
    bool encipherBuffer(char* data, qsizetype length);
    bool decipherBuffer(char* data, qsizetype length);

    // The framed cipher text of `text` under `key` (its first 31 bytes):
    // 6144 bytes, all blanks when the key or the text is blank.
    QByteArray encryptString(const QByteArray& key, const QByteArray& text);
    // The text back from a framed cipher text, without trailing blanks and
    // ending before a zero byte. A wrong key gives whatever the deciphering
    // gives; `frameOk` tells whether the deciphered length named a whole
    // number of blocks inside the data that end in the text's zero byte (a
    // wrong key or a damaged block most likely does not).
    QByteArray decryptString(const QByteArray& key, const QByteArray& framed, bool* frameOk = nullptr);

private:
    bool useKey32(const QByteArray& key);
    bool crypt(char* data, qsizetype length, bool encipher);

    void* m_handle = nullptr;   // the library's cipher handle
    bool m_hasKey = false;
    QByteArray m_key32;         // the key the tables were last scheduled with
};

} // namespace kn
