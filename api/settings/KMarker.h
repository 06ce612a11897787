#ifndef KMARKER_H
#define KMARKER_H

#include "api/data/KOperation.h"
#include "geometry/FltMatrix.h"
#include "message/KMessage.h"
#include "message/KMessageReader.h"

#include <iosfwd>
#include <memory>

// One measured marker of an XYZ cycle: its position as a homogeneous 4 x 1 column
// (x, y, z, w = 1) and the 3 x 3 variance of that position. Only x, y and z travel (24
// bytes, three doubles); the variance stays local. The marker cycle archives both matrices
// itself, so the marker's own archive form stores nothing.
//
// The marker owns both matrices and its operation. A new marker is at (0, 0, 0, 1) with a
// zero variance.
class KMarker final : public KMessage {
    K_DECLARE_CLASS(KMarker)

public:
    static const uint16_t kBodyLength = 24;

    explicit KMarker(std::unique_ptr<KOperation> operation = nullptr);

    FltMatrix* GetPosition() { return position_.get(); }
    const FltMatrix* GetPosition() const { return position_.get(); }
    FltMatrix* GetVariance() { return variance_.get(); }
    const FltMatrix* GetVariance() const { return variance_.get(); }

    // Element i of the position: 0 x, 1 y, 2 z, 3 w; i must be below 4.
    double* GetPositionElement(uint16_t i) { return &(*position_)[i]; }
    const double* GetPositionElement(uint16_t i) const { return &(*position_)[i]; }

    // The marker takes the matrix over and frees the one it held.
    void SetPosition(std::unique_ptr<FltMatrix> position) { position_ = std::move(position); }
    void SetVariance(std::unique_ptr<FltMatrix> variance) { variance_ = std::move(variance); }

    uint16_t BodyLength() const override { return kBodyLength; }
    int Encode(KMessageWriter& writer) const override;
    // Reads x, y and z and sets w to 1; a short body changes nothing.
    int Decode(KMessageReader& reader) override;
    // The same from the marker's body taken already. Inline: a marker cycle decodes its
    // markers one after another.
    void DecodeRecord(const KMessageRecord<kBodyLength>& record)
    {
        double* const position = position_->GetElements();
        position[0] = record.Double(0);
        position[1] = record.Double(8);
        position[2] = record.Double(16);
        position[3] = 1.0;
    }

    // Runs the operation and, when it reports a change, notifies the observers; 0 or 12100,
    // also without an operation.
    virtual int DoOperation();

    // "KMarker: m_position =" and the position in the matrix text notation, then
    // "KMarker: m_variance =" and the variance, each followed by a line end.
    void Print(std::ostream& out) const;

private:
    std::unique_ptr<FltMatrix> position_;
    std::unique_ptr<FltMatrix> variance_;
    std::unique_ptr<KOperation> operation_;
};

#endif
