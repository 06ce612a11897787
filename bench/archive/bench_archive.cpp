// Blowfish throughput beside OpenSSL's on the same buffer; settings files of 100 to 10,000
// values opened, read whole by name and closed, and written whole, beside pugixml doing the
// same work on the same document.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "archive/KArchiveXML.h"
#include "archive/KBlowfish.h"

#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every settings case frees all it allocated at the end of each iteration. Left to itself,
// glibc hands the top of the heap back to the system then and faults it in again in the next
// iteration, or not, depending on which cases ran before (pugixml's loop of 1,000 values alone
// runs 30 times slower than after the others). The heap is kept, so that both sides are
// measured with the same, steady heap.
const bool kSteadyHeap = mallopt(M_TRIM_THRESHOLD, 256 << 20) == 1 && mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;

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

// Settings files of a given number of values: a fifth each of int, double, bool, text and
// unsigned short, named by their kind and number ("Int0", "Double0", ...).
class SettingsFile {
public:
    SettingsFile(int values, bool encrypted)
    {
        char pattern[] = "/tmp/karchive-bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        dir_ = pattern;
        path_ = dir_ + "/settings.lmx";
        KArchiveXML archive(path_, 0, encrypted, "");
        if (archive.OpenNew() != 0 || WriteValues(archive, values) != 0 || archive.Close() != 0)
            std::abort();
    }
    ~SettingsFile()
    {
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& Path() const { return path_; }

    // The number of failed writes.
    static int WriteValues(KArchiveXML& archive, int values)
    {
        int failures = 0;
        for (int i = 0; i < values / 5; ++i) {
            const std::string n = std::to_string(i);
            failures += archive.WriteObject("Int" + n, i * 1000) != 0;
            failures += archive.WriteObject("Double" + n, i * 0.125) != 0;
            failures += archive.WriteObject("Bool" + n, i % 2 == 0) != 0;
            failures += archive.WriteObject("Text" + n, std::string("camera ") + n) != 0;
            failures += archive.WriteObject("UShort" + n, static_cast<unsigned short>(i)) != 0;
        }
        return failures;
    }

private:
    std::string dir_;
    std::string path_;
};

struct StringWriter : pugi::xml_writer {
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

// Time per value beside the time per iteration.
void CountValues(benchmark::State& state, int values)
{
    state.counters["values"] = values;
    state.counters["per_value"] =
        benchmark::Counter(values, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every value read by name, each checked against what was written.
void OpenReadClose(benchmark::State& state, bool encrypted)
{
    const int values = static_cast<int>(state.range(0));
    const SettingsFile file(values, encrypted);
    std::vector<std::string> names;
    for (int i = 0; i < values / 5; ++i)
        names.push_back(std::to_string(i));
    for (auto _ : state) {
        KArchiveXML archive(file.Path(), 0, encrypted, "");
        if (archive.Open(true) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        int wrong = 0;
        for (int k = 0; k < static_cast<int>(names.size()); ++k) {
            const std::string& n = names[k];
            int i = 0;
            double d = 0;
            bool b = false;
            std::string t;
            unsigned short u = 0;
            wrong += archive.ReadObject("Int" + n, &i) != 0 || i != k * 1000;
            wrong += archive.ReadObject("Double" + n, &d) != 0 || d != k * 0.125;
            wrong += archive.ReadObject("Bool" + n, &b) != 0 || b != (k % 2 == 0);
            wrong += archive.ReadObject("Text" + n, &t) != 0 || t.size() != 7 + n.size();
            wrong += archive.ReadObject("UShort" + n, &u) != 0 || u != k;
        }
        archive.Close();
        if (wrong != 0) {
            state.SkipWithError("a value was not read back");
            return;
        }
    }
    CountValues(state, values);
}

void BM_SettingsOpenReadClosePlain(benchmark::State& state) { OpenReadClose(state, false); }
void BM_SettingsOpenReadCloseEncrypted(benchmark::State& state) { OpenReadClose(state, true); }

// The yardstick: pugixml loads the same plain file and one walk over the root's children
// converts each value by its kind, as the archive's readers do.
void BM_SettingsPugiLoadWalk(benchmark::State& state)
{
    const int values = static_cast<int>(state.range(0));
    const SettingsFile file(values, false);
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_file(file.Path().c_str(), pugi::parse_default & ~pugi::parse_eol)) {
            state.SkipWithError("load failed");
            return;
        }
        int read = 0;
        double sum = 0;
        for (pugi::xml_node n : doc.document_element().children()) {
            const char* name = n.name();
            const char* text = n.child_value();
            switch (name[0]) {
            case 'I': sum += std::strtol(text, nullptr, 10); break;
            case 'D': sum += std::strtod(text, nullptr); break;
            case 'B': sum += std::strcmp(text, "true") == 0; break;
            case 'T': sum += std::string(text).size(); break;
            case 'U': sum += std::strtoul(text, nullptr, 10); break;
            default: continue;
            }
            ++read;
        }
        benchmark::DoNotOptimize(sum);
        if (read != values) {
            state.SkipWithError("a value was not read");
            return;
        }
    }
    CountValues(state, values);
}

// A new archive written whole and turned into its text (the file's own save adds a write and
// a flush to disk that are the same for any way of building the document).
void BM_SettingsWrite(benchmark::State& state)
{
    const int values = static_cast<int>(state.range(0));
    for (auto _ : state) {
        KArchiveXML archive("", 0, false, "");
        if (archive.SetContents("", false) != 0 || SettingsFile::WriteValues(archive, values) != 0) {
            state.SkipWithError("write failed");
            return;
        }
        const std::string text = archive.GetContents();
        if (text.size() < static_cast<std::size_t>(values) * 10) {
            state.SkipWithError("values missing from the text");
            return;
        }
    }
    CountValues(state, values);
}

// The yardstick: pugixml builds the same elements and writes them as text.
void BM_SettingsPugiWrite(benchmark::State& state)
{
    const int values = static_cast<int>(state.range(0));
    for (auto _ : state) {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("KArchiveXML");
        root.append_attribute("version") = "2.0";
        for (int i = 0; i < values / 5; ++i) {
            const std::string n = std::to_string(i);
            root.append_child(("Int" + n).c_str()).text().set(std::to_string(i * 1000).c_str());
            root.append_child(("Double" + n).c_str()).text().set(i * 0.125);
            root.append_child(("Bool" + n).c_str()).text().set(i % 2 == 0 ? "true" : "false");
            root.append_child(("Text" + n).c_str()).text().set(("camera " + n).c_str());
            root.append_child(("UShort" + n).c_str()).text().set(std::to_string(i).c_str());
        }
        StringWriter text;
        doc.save(text, "", pugi::format_raw);
        if (text.text.size() < static_cast<std::size_t>(values) * 10) {
            state.SkipWithError("values missing from the text");
            return;
        }
    }
    CountValues(state, values);
}

}

BENCHMARK(BM_BlowfishEncrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_BlowfishDecrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSslBlowfishEncrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSslBlowfishDecrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSslEvpBlowfishEncrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_OpenSslEvpBlowfishDecrypt)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_HexTextRoundTrip)->Arg(1 << 10)->Arg(16 << 10);
BENCHMARK(BM_SettingsOpenReadClosePlain)->Arg(100)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsPugiLoadWalk)->Arg(100)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsOpenReadCloseEncrypted)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsWrite)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsPugiWrite)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
