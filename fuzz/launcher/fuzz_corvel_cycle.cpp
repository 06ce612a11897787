// The Corvel cycle message: its grid decoded from a body through the bounded reader, measured,
// and handed on row by row to a stand-in client.
//
// Promises checked: a failed decode holds no grid; a decoded grid fits the bytes read; its
// body length is what was read whenever every column holds one kind; the reaction hands each
// row on once, in order, with the cells the message held, and keeps exactly the rows from the
// one the client refused.
//
// Input: a byte for the client (0 it takes every row, otherwise it refuses from that row on),
// then the body.

#include "corvel_fuzz_client.h"
#include "fuzz_support.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_cycle.h"
#include "launcher/corvel/KValue.h"
#include "message/KMessageReader.h"

#include <cstdint>
#include <vector>

namespace {

using Cycle = KMessageCorvelServer2CorvelClient_cycle;

int TypeOf(const KValue* value)
{
    return value ? value->GetType() : 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    Cycle cycle;
    KMessageReader reader(data + 1, size - 1);
    if (cycle.Decode(reader) != 0) {
        fuzz::Check(cycle.GetRowCount() == 0 && cycle.GetCell(0, 0) == nullptr, "a failed decode holds no grid");
        return 0;
    }
    const int rows = cycle.GetRowCount();
    const int columns = cycle.GetColumnCount();
    fuzz::Check(reader.Consumed() >= 12 + static_cast<std::size_t>(rows) * columns, "every value takes a byte");

    std::vector<std::vector<const KValue*>> held(rows);
    bool oneKindPerColumn = true;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            held[r].push_back(cycle.GetCell(r, c));
            oneKindPerColumn = oneKindPerColumn && TypeOf(cycle.GetCell(r, c)) == TypeOf(cycle.GetCell(0, c));
        }
    }
    if (oneKindPerColumn)
        fuzz::Check(cycle.BodyLength() == static_cast<uint16_t>(reader.Consumed()), "the body length is what was read");

    FuzzCorvelClient client(data[0]);
    std::size_t row = 0;
    client.onRow = [&](int count, KValue* const* cells) {
        fuzz::Check(row < held.size(), "no row is handed on twice");
        fuzz::Check(count == columns, "a row holds every column");
        for (int c = 0; c < count; ++c)
            fuzz::Check(cells[c] == held[row][c], "the cells are those the message held");
        ++row;
    };
    const int result = cycle.ReactToEvent(static_cast<KCorvelConnectionClient*>(&client));
    const std::size_t handedOn = result == 0 ? held.size() : client.Calls() - 1;
    fuzz::Check(client.Calls() == (result == 0 ? held.size() : data[0]), "one call a row, up to the refusal");
    for (std::size_t r = 0; r < held.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const KValue* cell = cycle.GetCell(static_cast<int>(r), c);
            fuzz::Check(r < handedOn ? cell == nullptr : cell == held[r][c], "rows handed on are released, the rest kept");
        }
    }
    return 0;
}
