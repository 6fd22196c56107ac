// Speed of the entry text's cipher: the block cipher in the stored byte order
// beside the library's plain ECB on the same buffer (the byte swap must cost
// little), a whole entry's frame, and a change of key.
#include "notes/encryption/blowfish.h"
#include "notes/encryption/entryencryption.h"

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstring>

namespace {

const char kKey[] = "abcdefghijklmnopqrstuvwxyz01234";

void BM_BlowfishStoredOrder(benchmark::State& state)
{
    kn::BlowfishCipher c;
    c.setKey(kKey, 31);
    QByteArray buffer(int(state.range(0)), 'x');
    for (auto _ : state) {
        c.encipherBuffer(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BlowfishStoredOrder)->Arg(8)->Arg(6128);

void BM_LibraryPlainEcb(benchmark::State& state)
{
    kn::BlowfishCipher warmUp;   // the library is set up as the program does it
    gcry_cipher_hd_t h = nullptr;
    gcry_cipher_open(&h, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, 0);
    gcry_cipher_setkey(h, kKey, 31);
    QByteArray buffer(int(state.range(0)), 'x');
    for (auto _ : state) {
        gcry_cipher_encrypt(h, buffer.data(), size_t(buffer.size()), nullptr, 0);
        benchmark::DoNotOptimize(buffer.data());
    }
    gcry_cipher_close(h);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LibraryPlainEcb)->Arg(8)->Arg(6128);

// One entry's text encrypted and decrypted with a password, key schedules included.
void BM_EntryTextRoundTrip(benchmark::State& state)
{
    const kn::SecretText password(QByteArray("a password"));
    const QByteArray plain(int(state.range(0)), 'n');
    for (auto _ : state) {
        QByteArray text = plain;
        kn::encryptEntryText(text, password);
        kn::decryptEntryText(text, password);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_EntryTextRoundTrip)->Arg(100)->Arg(6000);

void BM_KeySchedule(benchmark::State& state)
{
    kn::BlowfishCipher c;
    char key[31];
    std::memcpy(key, kKey, 31);
    for (auto _ : state) {
        ++key[0];
        benchmark::DoNotOptimize(c.setKey(key, 31));
    }
}
BENCHMARK(BM_KeySchedule);

} // namespace

BENCHMARK_MAIN();
