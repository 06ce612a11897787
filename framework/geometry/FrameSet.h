#ifndef FRAMESET_H
#define FRAMESET_H

#include "geometry/Frame.h"
#include "geometry/VectorArraySet.h"

// A fixed-size set of frames, each the identity when the set is built.
class FrameSet : public VectorArraySet {
public:
    explicit FrameSet(int count = 0);

    // The index is not checked.
    Frame& operator[](int i) { return static_cast<Frame&>(GetMatrix(i)); }
    const Frame& operator[](int i) const { return static_cast<const Frame&>(GetMatrix(i)); }
};

#endif
