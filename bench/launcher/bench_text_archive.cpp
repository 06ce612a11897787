// The text archive's lookup and matrix reader beside the least a reader of the same text must
// do: one getline pass with strtod over the lines. Each benchmark checks what it read.
#include "launcher/archive/KArchiveM.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The scalar benchmarks look for the last statement, v9999, so a larger count makes every search
// longer.
const int kStatements = 10000;
const int kRows = 1000;
const int kColumns = 3;

// kStatements statements "v<i> = <i>.2500;", as the archive writes them.
const std::string& ScalarText()
{
    // The text is built on the first call and kept, so the benchmarks share one string.
    static const std::string text = [] {
        std::ostringstream out;
        KArchiveM archive;
        archive.SelectOutputStream(&out);
        // A fraction of .25 is exact in binary and in four decimals, so the readers may compare
        // with != and need no tolerance.
        for (int i = 0; i < kStatements; ++i)
            archive.WriteObject("v" + std::to_string(i), i + 0.25);
        return out.str();
    }();
    return text;
}

// Multiples of one half are exact in binary, so the check can demand equality: Element(3, 2) is
// 3.5. No element is negative, which leaves -1 free as a mark for "not read".
double Element(int r, int c)
{
    return r * 0.5 + c;
}

const std::string& MatrixText()
{
    static const std::string text = [] {
        std::vector<double> values;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                values.push_back(Element(r, c));
        std::ostringstream out;
        KArchiveM archive;
        archive.SelectOutputStream(&out);
        // The size goes in as the column count and the count of all elements, here 3 and 3000, not
        // as rows and columns. ReadObject below takes the same pair.
        archive.WriteObject("m", values.data(), kColumns, kRows * kColumns);
        return out.str();
    }();
    return text;
}

void BM_TextArchiveReadLastScalar(benchmark::State& state)
{
    std::istringstream in(ScalarText());
    KArchiveM archive;
    archive.SelectInputStream(&in);
    const std::string name = "v" + std::to_string(kStatements - 1);
    // Nothing here rewinds the stream between passes, unlike in the getline twin: each ReadObject
    // has to find the name again after the last call has already read it.
    for (auto _ : state) {
        double value = 0;
        if (archive.ReadObject(name, &value) != 0 || value != kStatements - 1 + 0.25) {
            state.SkipWithError("wrong value");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    // The wanted statement is the last one, so a pass is counted as the whole text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ScalarText().size()));
}
BENCHMARK(BM_TextArchiveReadLastScalar);

// The limit: lines until the one that starts with the name and a blank, then strtod after "=".
void BM_GetlineReadLastScalar(benchmark::State& state)
{
    std::istringstream in(ScalarText());
    const std::string prefix = "v" + std::to_string(kStatements - 1) + " ";
    for (auto _ : state) {
        // clear has to come first, because seekg does nothing on a stream whose fail bit is set,
        // as it is once getline has run out of lines.
        in.clear();
        in.seekg(0);
        std::string line;
        // No statement holds -1, so a name that is not found fails the check below.
        double value = -1;
        while (std::getline(in, line)) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                // strtod skips the blank after "=" and stops at the semicolon: "v9999 =
                // 9999.2500;" gives 9999.25.
                value = std::strtod(std::strchr(line.c_str(), '=') + 1, nullptr);
                break;
            }
        }
        if (value != kStatements - 1 + 0.25) {
            state.SkipWithError("wrong value");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ScalarText().size()));
}
BENCHMARK(BM_GetlineReadLastScalar);

// Expects kRows * kColumns values row by row: row 2, column 1 is at index 7 and must be 2.0.
bool MatrixIsRight(const std::vector<double>& values)
{
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (values[static_cast<std::size_t>(r * kColumns + c)] != Element(r, c))
                return false;
    return true;
}

void BM_TextArchiveReadMatrix(benchmark::State& state)
{
    std::istringstream in(MatrixText());
    KArchiveM archive;
    archive.SelectInputStream(&in);
    std::vector<double> values(kRows * kColumns);
    for (auto _ : state) {
        // Wipes the last pass's numbers, which would otherwise pass the check even if this read
        // stored nothing.
        values.assign(values.size(), -1);
        if (archive.ReadObject("m", values.data(), kColumns, kRows * kColumns) != 0 || !MatrixIsRight(values)) {
            state.SkipWithError("wrong matrix");
            break;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(MatrixText().size()));
}
BENCHMARK(BM_TextArchiveReadMatrix);

// The limit: after the statement's first line, kColumns numbers by strtod from every row line.
void BM_GetlineReadMatrix(benchmark::State& state)
{
    std::istringstream in(MatrixText());
    std::vector<double> values(kRows * kColumns);
    for (auto _ : state) {
        values.assign(values.size(), -1);
        in.clear();
        in.seekg(0);
        std::string line;
        std::getline(in, line);
        std::size_t k = 0;
        // The line that starts with "]" closes the matrix. k runs on from row to row, so row r
        // fills the values from r * 3.
        while (std::getline(in, line) && line[0] != ']') {
            const char* at = line.c_str();
            for (int c = 0; c < kColumns; ++c) {
                char* end = nullptr;
                values[k++] = std::strtod(at, &end);
                // end is just past the number read, and the next strtod skips the blanks from
                // there.
                at = end;
            }
        }
        // The check is timed here and in the archive's benchmark alike, so it weighs equally on
        // both figures.
        if (!MatrixIsRight(values)) {
            state.SkipWithError("wrong matrix");
            break;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(MatrixText().size()));
}
BENCHMARK(BM_GetlineReadMatrix);

}
