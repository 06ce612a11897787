// The zlib codec on a 1 MB XML document at level 9, beside compress2 and uncompress called
// directly on the same data: the codec should add nothing but its prefix. Each benchmark
// checks what it produced.
#include "launcher/archive/KCodecZLib.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::size_t kDocumentSize = 1 << 20;
const int kLevel = 9;

// A description document of devices whose serial numbers, addresses and values vary as a
// real installation's do, so that it compresses like one.
const std::string& Document()
{
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\"?>\n<Description>\n";
        uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return (state >> 8) & 0xFFFF;
        };
        for (int i = 0; s.size() < kDocumentSize; ++i) {
            s += "  <Device Index=\"" + std::to_string(i) + "\">\n";
            s += "    <Type>" + std::string(next() % 2 ? "Controller" : "Camera") + "</Type>\n";
            s += "    <SerialNumber>C" + std::to_string(10000 + next() % 90000) + "</SerialNumber>\n";
            s += "    <IpAddress>10." + std::to_string(next() % 256) + "." + std::to_string(next() % 256) + "."
                + std::to_string(next() % 256) + "</IpAddress>\n";
            s += "    <Temperature>" + std::to_string(20 + next() % 15) + "." + std::to_string(next() % 100)
                + "</Temperature>\n";
            s += "  </Device>\n";
        }
        s.resize(kDocumentSize - 15);
        s += "</Description>\n";
        return s;
    }();
    return text;
}

// The stream compress2 makes of the document, the codec's output without its prefix.
const std::vector<Bytef>& Stream()
{
    static const std::vector<Bytef> stream = [] {
        const std::string& plain = Document();
        std::vector<Bytef> out(compressBound(plain.size()));
        uLongf length = out.size();
        compress2(out.data(), &length, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), kLevel);
        out.resize(length);
        return out;
    }();
    return stream;
}

bool IsStream(const Bytef* bytes, std::size_t length)
{
    return length == Stream().size() && std::memcmp(bytes, Stream().data(), length) == 0;
}

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDocumentSize));
}

void BM_CodecZLibEncode(benchmark::State& state)
{
    KCodecZLib codec(kLevel);
    std::string coded;
    for (auto _ : state) {
        if (codec.Encode(coded, Document()) != 0 || coded.size() < 4
            || !IsStream(reinterpret_cast<const Bytef*>(coded.data()) + 4, coded.size() - 4)) {
            state.SkipWithError("wrong document");
            break;
        }
        benchmark::DoNotOptimize(coded.data());
    }
    SetBytes(state);
}
BENCHMARK(BM_CodecZLibEncode)->Unit(benchmark::kMillisecond);

// The limit: one compress2 into a buffer of zlib's bound, allocated once.
void BM_ZLibCompress2(benchmark::State& state)
{
    const std::string& plain = Document();
    std::vector<Bytef> out(compressBound(plain.size()));
    for (auto _ : state) {
        uLongf length = out.size();
        if (compress2(out.data(), &length, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), kLevel) != Z_OK
            || !IsStream(out.data(), length)) {
            state.SkipWithError("wrong stream");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}
BENCHMARK(BM_ZLibCompress2)->Unit(benchmark::kMillisecond);

void BM_CodecZLibDecode(benchmark::State& state)
{
    KCodecZLib codec(kLevel);
    std::string coded;
    codec.Encode(coded, Document());
    std::string plain;
    for (auto _ : state) {
        if (codec.Decode(plain, coded) != 0 || plain != Document()) {
            state.SkipWithError("wrong document");
            break;
        }
        benchmark::DoNotOptimize(plain.data());
    }
    SetBytes(state);
}
BENCHMARK(BM_CodecZLibDecode)->Unit(benchmark::kMillisecond);

// The limit: one uncompress into a buffer of the known length, allocated once.
void BM_ZLibUncompress(benchmark::State& state)
{
    const std::vector<Bytef>& stream = Stream();
    std::string plain(kDocumentSize, '\0');
    for (auto _ : state) {
        uLongf length = plain.size();
        if (uncompress(reinterpret_cast<Bytef*>(&plain[0]), &length, stream.data(), stream.size()) != Z_OK
            || length != kDocumentSize || plain != Document()) {
            state.SkipWithError("wrong document");
            break;
        }
        benchmark::DoNotOptimize(plain.data());
    }
    SetBytes(state);
}
BENCHMARK(BM_ZLibUncompress)->Unit(benchmark::kMillisecond);

}
