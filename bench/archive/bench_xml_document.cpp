// Reading documents whose shape used to cost more than their size: one element with many
// attributes (checked for duplicates) and a deep nesting saved again. Each run checks that
// the document was taken and saved whole.
#include "archive/KXmlDocument.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_ManyAttributes(benchmark::State& state)
{
    std::string text = "<r><e";
    for (int i = 0; i < state.range(0); ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    text += "/></r>";
    for (auto _ : state) {
        KXmlDocument doc;
        if (!doc.SetDoc(text))
            state.SkipWithError("the document was refused");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ManyAttributes)->RangeMultiplier(10)->Range(100, 50000)->Complexity();

void BM_DeepDocumentRoundTrip(benchmark::State& state)
{
    std::string text;
    for (int i = 0; i < state.range(0); ++i)
        text += "<e>";
    for (int i = 0; i < state.range(0); ++i)
        text += "</e>";
    for (auto _ : state) {
        KXmlDocument doc;
        if (!doc.SetDoc(text))
            state.SkipWithError("the document was refused");
        const std::string saved = doc.GetDoc();
        // A line end after every tag, the innermost element self-closing.
        if (saved.size() != 11 * static_cast<std::size_t>(state.range(0) - 1) + 6)
            state.SkipWithError("the saved document is not whole");
    }
}
BENCHMARK(BM_DeepDocumentRoundTrip)->Arg(KXmlDocument::kMaxDepth);

}
