// Blowfish throughput beside OpenSSL's on the same buffer, and a settings file of about 200
// values opened, read whole and closed, plain and encrypted.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "archive/KArchiveXML.h"
#include "archive/KBlowfish.h"

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kKey = "Qm4Tz8Lw2Rk7Hs1Vd9Nf3Xb6Jp0Gc5Yu2Ea8Ki4Or7Wn1Dl3Ht6Zq9Mv5Sg0Bx2Fy8Cj4Pe1Uo7Ai3Kw9Ln5T";

std::vector<unsigned char> Buffer(std::size_t size)
{
    std::vector<unsigned char> buffer(size);
    for (std::size_t i = 0; i < size; ++i)
        buffer[i] = static_cast<unsigned char>(i * 131 + 7);
    return buffer;
}

void Ours(benchmark::State& state, bool encrypt)
{
    const KBlowfish cipher(kKey, 0, 0);
    std::vector<unsigned char> buffer = Buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (encrypt)
            cipher.EncryptBuffer(buffer.data(), buffer.size(), KBlowfish::kModeECB);
        else
            cipher.DecryptBuffer(buffer.data(), buffer.size(), KBlowfish::kModeECB);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_BlowfishEncrypt(benchmark::State& state) { Ours(state, true); }
void BM_BlowfishDecrypt(benchmark::State& state) { Ours(state, false); }

// OpenSSL's block function called per block, as our buffer loop does.
void OpenSslBlocks(benchmark::State& state, bool encrypt)
{
    BF_KEY key;
    BF_set_key(&key, 56, reinterpret_cast<const unsigned char*>(kKey.data()));
    std::vector<unsigned char> buffer = Buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (std::size_t at = 0; at < buffer.size(); at += 8)
            BF_ecb_encrypt(buffer.data() + at, buffer.data() + at, &key, encrypt ? BF_ENCRYPT : BF_DECRYPT);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_OpenSslBlowfishEncrypt(benchmark::State& state) { OpenSslBlocks(state, true); }
void BM_OpenSslBlowfishDecrypt(benchmark::State& state) { OpenSslBlocks(state, false); }

// OpenSSL 3 keeps Blowfish in its legacy provider; without it the EVP cases are skipped.
void OpenSslEvp(benchmark::State& state, bool encrypt)
{
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
    static_cast<void>(fallback);
    EVP_CIPHER* bf = legacy ? EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr) : nullptr;
    if (bf == nullptr) {
        state.SkipWithError("OpenSSL's legacy provider (Blowfish) is not available");
        return;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, bf, nullptr, nullptr, nullptr, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_key_length(ctx, 56);
    EVP_CipherInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(kKey.data()), nullptr, -1);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::vector<unsigned char> in = Buffer(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> out(in.size() + 8);
    for (auto _ : state) {
        int length = 0;
        EVP_CipherUpdate(ctx, out.data(), &length, in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(bf);
}

void BM_OpenSslEvpBlowfishEncrypt(benchmark::State& state) { OpenSslEvp(state, true); }
void BM_OpenSslEvpBlowfishDecrypt(benchmark::State& state) { OpenSslEvp(state, false); }

// What the archive pays per encrypted text: a key schedule, padding and hex.
void BM_HexTextRoundTrip(benchmark::State& state)
{
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        std::string work = text;
        KBlowfish(kKey, 0, 0).EncryptHexString(work, 0);
        KBlowfish(kKey, 0, 0).DecryptHexString(work, 0);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A settings file of 200 values: 40 each of int, double, bool, text and unsigned short.
class SettingsFile {
public:
    explicit SettingsFile(bool encrypted)
    {
        char pattern[] = "/tmp/karchive-bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        dir_ = pattern;
        path_ = dir_ + "/settings.lmx";
        KArchiveXML archive(path_, 0, encrypted, "");
        archive.Open(false);
        for (int i = 0; i < 40; ++i) {
            const std::string n = std::to_string(i);
            archive.WriteObject("Int" + n, i * 1000);
            archive.WriteObject("Double" + n, i * 0.125);
            archive.WriteObject("Bool" + n, i % 2 == 0);
            archive.WriteObject("Text" + n, std::string("camera ") + n);
            archive.WriteObject("UShort" + n, static_cast<unsigned short>(i));
        }
        archive.Close();
    }
    ~SettingsFile()
    {
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

void OpenReadClose(benchmark::State& state, bool encrypted)
{
    const SettingsFile file(encrypted);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back(std::to_string(i));
    for (auto _ : state) {
        KArchiveXML archive(file.Path(), 0, encrypted, "");
        if (archive.Open(true) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        int failures = 0;
        for (const std::string& n : names) {
            int i = 0;
            double d = 0;
            bool b = false;
            std::string t;
            unsigned short u = 0;
            failures += archive.ReadObject("Int" + n, &i) != 0;
            failures += archive.ReadObject("Double" + n, &d) != 0;
            failures += archive.ReadObject("Bool" + n, &b) != 0;
            failures += archive.ReadObject("Text" + n, &t) != 0;
            failures += archive.ReadObject("UShort" + n, &u) != 0;
        }
        archive.Close();
        benchmark::DoNotOptimize(failures);
    }
    state.counters["values"] = 200;
}

void BM_SettingsOpenReadClosePlain(benchmark::State& state) { OpenReadClose(state, false); }
void BM_SettingsOpenReadCloseEncrypted(benchmark::State& state) { OpenReadClose(state, true); }

}

BENCHMARK(BM_BlowfishEncrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_BlowfishDecrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSslBlowfishEncrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSslBlowfishDecrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSslEvpBlowfishEncrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSslEvpBlowfishDecrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_HexTextRoundTrip)->Arg(1 << 10)->Arg(16 << 10);
BENCHMARK(BM_SettingsOpenReadClosePlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsOpenReadCloseEncrypted)->Unit(benchmark::kMicrosecond);
