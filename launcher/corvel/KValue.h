#ifndef KVALUE_H
#define KVALUE_H

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>

class KArchiveM;
class KValue1D;
class KValue3D;
class KValue6D;
class KValueCentroid;
class KValueTime;

// One typed measurement value of the Corvel server: a number, a point, a frame, a centroid
// or a time, each with a status word and a time stamp. Values travel in cycle messages
// (KValueBytes.h) and are written and read as statements of the text archive.
//
// Values are heap objects owned by whoever made them; Clone hands a new one to its caller.
// A value is copied into another only of its own kind: AssignFrom succeeds exactly when both
// are of one kind and otherwise fails with the code of the receiver's kind, unchanged.
class KValue {
public:
    // The type codes of the kinds, as the cycle message carries them.
    enum Type { k1D = 1, k3D = 2, k6D = 3, kTime = 4, kCentroid = 5 };

    virtual ~KValue() = default;

    virtual int GetType() const = 0;
    virtual std::unique_ptr<KValue> Clone() const = 0;

    // Fills the value from archive statements and stores the time stamp given; a "timestamp"
    // statement is not read. The first occurrence of each key the kind reads is moved to the
    // start of a line of its own, in the caller's text, so that statements that stand
    // together on one line are found. "value" and "quality" are required (the kind's read
    // code above the archive's entries, the value unchanged); a missing or unreadable
    // "status" reads as 0 and leaves the archive's entries in the tree.
    virtual int ReadFrom(std::string& text, int32_t timestamp) = 0;

    // Appends one statement per field, "timestamp" last.
    virtual int WriteOn(std::ostream& out) const = 0;

    virtual double GetValue() const = 0;
    virtual double GetQuality() const = 0;

    virtual int AssignFrom(const KValue& other) = 0;

    // Copies this value into a target of its own kind; each kind overrides the one for its
    // class, and the others refuse with the target kind's code.
    virtual int AssignTo(KValue1D& target) const;
    virtual int AssignTo(KValue3D& target) const;
    virtual int AssignTo(KValue6D& target) const;
    virtual int AssignTo(KValueCentroid& target) const;
    virtual int AssignTo(KValueTime& target) const;

    void SetStatus(int32_t status) { status_ = status; }
    void SetTimestamp(int32_t timestamp) { timestamp_ = timestamp; }
    int32_t GetStatus() const { return status_; }
    int32_t GetTimestamp() const { return timestamp_; }

    // The value of a kind that has none yet: a quiet NaN with the sign bit set.
    static double NoValue();
    // The quality of a kind that has none yet.
    static double NoQuality();

protected:
    KValue() = default;
    KValue(const KValue&) = default;
    KValue& operator=(const KValue&) = default;

    // Writes "status" and "timestamp".
    int WriteStatusAndTimestamp(KArchiveM& archive) const;
    // Reads "status" (0 when it is missing) and stores the time stamp.
    void ReadStatus(KArchiveM& archive, int32_t timestamp);

private:
    int32_t timestamp_ = -1;
    int32_t status_ = 32767;
};

#endif
