#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_H

#include "message/KMessageUnsignedShort.h"

#include <cstddef>
#include <memory>
#include <vector>

class KValue;

// One cycle of measured values for a channel: a grid of value records, rows of values side by
// side. Body:
//   u16 channel (65535 by default), u32 value, u16 row count, u16 column count, u16 flags,
//   then the values row after row, each in the cycle form under the flags (KValueBytes.h).
// A value's type byte gives its kind, so the cells of one message may differ in kind; a type
// outside 1 to 5 leaves its cell empty.
//
// The body length counts every row with the kinds of the first row, each column's product
// taken modulo 65536 as the header's length is: a message whose rows differ in kind within a
// column fails the transport's length check. The counts are checked against the bytes that
// remain before the grid is made (every value takes at least its type byte).
//
// The message owns its grid. Its reaction hands the rows on one at a time and releases each
// row after it; rows it did not hand on go with the message.
class KMessageCorvelServer2CorvelClient_cycle : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_cycle)

public:
    static constexpr int kErrorReactToEvent = 137302;
    static constexpr int kErrorDecode = 137304;

    KMessageCorvelServer2CorvelClient_cycle();
    ~KMessageCorvelServer2CorvelClient_cycle() override;

    uint16_t GetChannel() const { return value_; }
    uint32_t GetLongValue() const { return longValue_; }
    int GetRowCount() const { return rows_; }
    int GetColumnCount() const { return columns_; }
    uint16_t GetFlags() const { return flags_; }

    // The value in a cell the message still holds; null for an empty cell, a row already
    // released and a place outside the grid.
    const KValue* GetCell(int row, int column) const;

    uint16_t BodyLength() const override;
    // 0, or 137304 above the reader's entries for a body shorter than its grid; a message that
    // fails holds no grid.
    int Decode(KMessageReader& reader) override;

    // Hands each row the message still holds to the client (channel, value, column count,
    // cells), then releases it; 0, or 137302 above the client's entries, the failing row and
    // those after it kept.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;

private:
    using Row = std::vector<std::unique_ptr<KValue>>;

    void ReleaseGrid();

    uint32_t longValue_ = 0;
    int rows_ = 0;
    int columns_ = 0;
    uint16_t flags_ = 0;
    std::vector<Row> grid_;
    // Rows before this one were handed on and released.
    std::size_t nextRow_ = 0;
    // The type codes of the first row as decoded, 0 for an empty cell: the body length is
    // counted with them, also once that row is gone.
    std::vector<int> firstRowTypes_;
};

#endif
