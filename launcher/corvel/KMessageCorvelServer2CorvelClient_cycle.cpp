/*
 * Decodes a grid of values and hands it to the client row by row. Decode fills the grid and
 * records the first row's types, from which BodyLength still counts after the rows are gone.
 * ReactToEvent moves nextRow_ on as rows are delivered, so a call after a failure resumes at the
 * row that failed.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_cycle.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "launcher/corvel/KValue.h"
#include "launcher/corvel/KValueBytes.h"
#include "message/KMessageReader.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_cycle, 1373, KMessageUnsignedShort)

namespace {

// 137301 has no blank before its symbol.
const KErrorRegistrar kErrors[] = {
    {137300, "KMessageCorvelServer2CorvelClient_cycle::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_GENERATEEVENT)", 0},
    {137301, "KMessageCorvelServer2CorvelClient_cycle::GenerateEvent(): Error. \n\t No connection.(KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_GENERATEEVENT_NOCONNECTION)", 1},
    {137302, "KMessageCorvelServer2CorvelClient_cycle::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_REACTTOEVENT)", 0},
    {137303, "KMessageCorvelServer2CorvelClient_cycle::Encode(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_ENCODE)", 0},
    {137304, "KMessageCorvelServer2CorvelClient_cycle::Decode(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_DECODE)", 0},
};

// The fixed fields: 2 + 4 + 2 + 2 + 2 bytes.
const std::size_t kHeaderBytes = 12;

}

KMessageCorvelServer2CorvelClient_cycle::KMessageCorvelServer2CorvelClient_cycle()
    : KMessageUnsignedShort(65535, 0)
{
}

KMessageCorvelServer2CorvelClient_cycle::~KMessageCorvelServer2CorvelClient_cycle() = default;

const KValue* KMessageCorvelServer2CorvelClient_cycle::GetCell(int row, int column) const
{
    // Negative indexes are refused before the casts would turn them into huge positions. A
    // released row is an empty vector, so the column test below gives null for it.
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= grid_.size())
        return nullptr;
    const Row& cells = grid_[row];
    return static_cast<std::size_t>(column) < cells.size() ? cells[column].get() : nullptr;
}

uint16_t KMessageCorvelServer2CorvelClient_cycle::BodyLength() const
{
    uint16_t length = kHeaderBytes;
    // If 3 rows had two columns of 5 and 2 bytes, the length would be 12 + 15 + 6 = 33.
    for (int type : firstRowTypes_)
        length = static_cast<uint16_t>(length + rows_ * GetEncodedValueSize(flags_, type));
    return length;
}

void KMessageCorvelServer2CorvelClient_cycle::ReleaseGrid()
{
    // The swap frees the storage, which clear() would not promise.
    std::vector<Row>().swap(grid_);
    nextRow_ = 0;
}

int KMessageCorvelServer2CorvelClient_cycle::Decode(KMessageReader& reader)
{
    // Old state goes first, so a failed decode leaves zero counts and a body length of 12.
    ReleaseGrid();
    firstRowTypes_.clear();
    rows_ = 0;
    columns_ = 0;

    uint16_t rows = 0;
    uint16_t columns = 0;
    reader.ReadU16(value_);
    reader.ReadU32(longValue_);
    reader.ReadU16(rows);
    reader.ReadU16(columns);
    reader.ReadU16(flags_);
    // The cast keeps the product out of int, which 65535 times 65535 would overflow.
    if (!reader.Require(static_cast<std::size_t>(rows) * columns))
        return K_CASCADE_ERROR(kErrorDecode);

    grid_.resize(rows);
    for (Row& row : grid_) {
        row.resize(columns);
        for (std::unique_ptr<KValue>& cell : row) {
            if (ReadValueFromBytes(flags_, reader, cell) != 0) {
                ReleaseGrid();
                return K_CASCADE_ERROR(kErrorDecode);
            }
        }
    }
    rows_ = rows;
    columns_ = columns;
    if (rows > 0) {
        for (const std::unique_ptr<KValue>& cell : grid_.front())
            firstRowTypes_.push_back(cell ? cell->GetType() : 0);
    }
    return 0;
}

int KMessageCorvelServer2CorvelClient_cycle::ReactToEvent(KCorvelConnectionClient* client)
{
    std::vector<KValue*> cells;
    for (; nextRow_ < grid_.size(); ++nextRow_) {
        Row& row = grid_[nextRow_];
        cells.clear();
        for (const std::unique_ptr<KValue>& cell : row)
            cells.push_back(cell.get());
        // The pointers are only lent: the row still owns its cells and destroys them right after a
        // successful call.
        if (client->OnCycle(value_, longValue_, columns_, cells.data()) != 0)
            return K_CASCADE_ERROR(kErrorReactToEvent);
        Row().swap(row);
    }
    ReleaseGrid();
    return 0;
}
