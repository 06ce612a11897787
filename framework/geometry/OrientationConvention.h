#ifndef ORIENTATIONCONVENTION_H
#define ORIENTATIONCONVENTION_H

// The ways a rotation is given as component values, numbered 0 to 12: 0 "none",
// 1 "quaternion", 2 "screw", 3 "roll-pitch-yaw", 4 "zyz-euler", 5 "zxy-euler", 6 "abc-rcm",
// 7 "abc-krc", 8 "alpha-beta-gamma", 9 "matrix-columnwise", 10 "matrix-rowwise",
// 11 "yzx-euler", 12 "steer-camber-spin". The number selects the conversion of
// Frame::SetOrientation and Frame::GetOrientation.

constexpr int kOrientationConventions = 13;

// The number whose name equals the text byte for byte; 0 for "none", any unknown text and
// a null pointer.
int OrientationConventionFromName(const char* name);
// "none" for any number outside 0..12.
const char* OrientationConventionName(int convention);
// The names of the convention's components in value order, as many as
// OrientationComponentCount gives. A number outside 1..12 gives the start of the table.
const char* const* OrientationComponentNames(int convention);
// The number of values of the convention; 0 for 0 and any number outside the table.
int OrientationComponentCount(int convention);

#endif
