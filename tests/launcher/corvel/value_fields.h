/*
 * Turns values into exact text for comparison and supplies sample values to compare. Fields asks
 * for the concrete kind by dynamic_cast, writes what only that kind holds, then appends quality,
 * status and timestamp, which every kind has. OneOfEachKind builds the samples, using TurnedFrame
 * for the pose, and leaves the caller owning them.
 */
#ifndef VALUE_FIELDS_H
#define VALUE_FIELDS_H

#include "launcher/corvel/KValue1D.h"
#include "launcher/corvel/KValue3D.h"
#include "launcher/corvel/KValue6D.h"
#include "launcher/corvel/KValueCentroid.h"
#include "launcher/corvel/KValueTime.h"
#include "launcher/corvel/KValueBytes.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Every field of a value as text, doubles exactly ("%a"), so that two values compare equal
// exactly when all their fields do, NaNs with their sign included.
inline std::string Fields(const KValue& v)
{
    // A kind that matches none of the casts below still yields its type and the common fields, so
    // a new kind needs a branch here before its own fields count.
    std::string s = "type " + std::to_string(v.GetType());
    auto number = [&s](double d) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " %a", d);
        s += buffer;
    };
    if (const auto* one = dynamic_cast<const KValue1D*>(&v)) {
        number(one->GetValue());
    } else if (const auto* point = dynamic_cast<const KValue3D*>(&v)) {
        for (int i = 0; i < 4; ++i)
            number(point->GetPoint()[i]);
    } else if (const auto* pose = dynamic_cast<const KValue6D*>(&v)) {
        // The dimensions go in first, so that frames of different shape with the same elements in
        // a row still differ.
        s += " " + std::to_string(pose->GetFrame().GetNumberOfRows()) + "x"
            + std::to_string(pose->GetFrame().GetNumberOfColumns());
        for (int i = 0; i < pose->GetFrame().GetNumberOfElements(); ++i)
            number(pose->GetFrame()[i]);
    } else if (const auto* centroid = dynamic_cast<const KValueCentroid*>(&v)) {
        number(centroid->GetValue());
        s += " " + std::to_string(centroid->GetMinIntensity()) + " " + std::to_string(centroid->GetMaxIntensity());
    } else if (const auto* time = dynamic_cast<const KValueTime*>(&v)) {
        for (uint8_t b : time->GetValueBytes())
            s += " " + std::to_string(b);
        // The slash marks where the value bytes end; without it a byte moved from one list to the
        // other would leave the text unchanged.
        s += " /";
        for (uint8_t b : time->GetQualityBytes())
            s += " " + std::to_string(b);
    }
    number(v.GetQuality());
    s += " status " + std::to_string(v.GetStatus()) + " timestamp " + std::to_string(v.GetTimestamp());
    return s;
}

// A frame turned by 90 degrees about z and moved by (2, 3, 6).
inline Frame TurnedFrame()
{
    // Only these seven elements are written; the rest keep what Frame's default constructor gives
    // them.
    Frame f;
    f(0, 0) = 0;
    f(1, 0) = 1;
    f(0, 1) = -1;
    f(1, 1) = 0;
    f(0, 3) = 2;
    f(1, 3) = 3;
    f(2, 3) = 6;
    return f;
}

// One value of each kind with every field set apart from its defaults.
inline std::vector<std::unique_ptr<KValue>> OneOfEachKind()
{
    std::vector<std::unique_ptr<KValue>> values;
    values.emplace_back(new KValue1D(1.5, 0.25));
    values.emplace_back(new KValue3D(Vector(1, 2, 3, 1), 0.5));
    values.emplace_back(new KValue6D(TurnedFrame(), 0.125));
    values.emplace_back(new KValueTime({1, 2, 3, 4, 5, 6, 7, 200}, {9, 0, 0, 0, 0, 0, 0, 255}));
    values.emplace_back(new KValueCentroid(12.5, 0.75, 3, 65535));
    int n = 0;
    for (auto& v : values) {
        v->SetStatus(7 + n);
        // Only this call steps n, so status and timestamp move together: 7 and 9 for the first
        // value, 11 and 13 for the fifth.
        v->SetTimestamp(9 + n++);
    }
    return values;
}

#endif
