/*
 * Hands VectorArraySet a factory that creates Frames, which the downcasts in operator[] rely on.
 */
#include "geometry/FrameSet.h"

namespace {

FltMatrix* NewFrame()
{
    return new Frame;
}

}

FrameSet::FrameSet(int count)
    : VectorArraySet(count, NewFrame)
{
}
