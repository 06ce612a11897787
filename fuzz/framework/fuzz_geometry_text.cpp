// The text readers of the geometry library on texts from outside: matrices (floating-point
// and integer, bracket and sized forms), point arrays, frames and the sets of each. A text
// that reads writes out again, and what it writes reads back and writes to the same text.
//
// The first byte chooses the reader; the rest is the text.

#include "fuzz_support.h"
#include "geometry/FltMatrix.h"
#include "geometry/FltMatrixSet.h"
#include "geometry/Frame.h"
#include "geometry/IntMatrix.h"
#include "geometry/IntMatrixSet.h"
#include "geometry/VectorArray.h"
#include "geometry/VectorArraySet.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

template <class T>
std::string Write(const T& value)
{
    std::ostringstream out;
    value.WriteText(out);
    return out.str();
}

// Reads the text; when it reads, its written form must read back to the same written form.
// Floating-point texts are rounded on writing, so the second writing is the one compared. A
// frame is made a rotation again on every reading, which moves the last written digit of a
// rounded rotation: there only the reading back is checked.
template <class T>
void ReadAndWrite(const std::string& text, bool sameText = true)
{
    T value;
    std::istringstream in(text);
    if (!value.ReadText(in))
        return;
    const std::string written = Write(value);
    T again;
    std::istringstream back(written);
    fuzz::Check(again.ReadText(back), "a written text does not read back");
    const std::string rewritten = Write(again);
    T third;
    std::istringstream last(rewritten);
    fuzz::Check(third.ReadText(last), "a rewritten text does not read back");
    fuzz::Check(!sameText || Write(third) == rewritten, "a text changes on every writing");
}

void ReadSized(const std::string& text)
{
    IntMatrix value;
    std::istringstream in(text);
    if (!value.ReadSized(in))
        return;
    std::ostringstream out;
    fuzz::Check(value.WriteSized(out), "a matrix read in the sized form does not write");
    IntMatrix again;
    std::istringstream back(out.str());
    fuzz::Check(again.ReadSized(back), "a written sized text does not read back");
    std::ostringstream out2;
    again.WriteSized(out2);
    fuzz::Check(out2.str() == out.str(), "a sized text changes on writing");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 8) {
    case 0: ReadAndWrite<FltMatrix>(text); break;
    case 1: ReadAndWrite<FltMatrixSet>(text); break;
    case 2: ReadAndWrite<IntMatrix>(text); break;
    case 3: ReadSized(text); break;
    case 4: ReadAndWrite<IntMatrixSet>(text); break;
    case 5: ReadAndWrite<VectorArray>(text); break;
    case 6: ReadAndWrite<VectorArraySet>(text); break;
    case 7: ReadAndWrite<Frame>(text, false); break;
    }
    return 0;
}
