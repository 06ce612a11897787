/*
 * Checks the tables that link orientation convention numbers to names, component names and
 * component counts. Numbers 1 to 12 are conventions and 0 stands for none; unknown names and
 * numbers outside the range must give a harmless default instead of an access outside the tables.
 */
#include "geometry/OrientationConvention.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ComponentNames(int convention, int count)
{
    // The returned pointer leads into a table without a length, so count must not exceed what the
    // convention has there.
    const char* const* names = OrientationComponentNames(convention);
    return std::vector<std::string>(names, names + count);
}

}

TEST(OrientationConvention, NamesAndNumbers)
{
    EXPECT_EQ(OrientationConventionFromName("roll-pitch-yaw"), 3);
    // Names are compared with case, so a capital R is enough to get 0.
    EXPECT_EQ(OrientationConventionFromName("Roll-pitch-yaw"), 0);
    EXPECT_EQ(OrientationConventionFromName("none"), 0);
    EXPECT_EQ(OrientationConventionFromName(""), 0);
    EXPECT_EQ(OrientationConventionFromName("steer-camber-spin"), 12);
    EXPECT_EQ(OrientationConventionFromName(nullptr), 0);
    EXPECT_EQ(std::string(OrientationConventionName(9)), "matrix-columnwise");
    // The smallest int is written as a difference because 2147483648 does not fit an int literal.
    for (int outside : {13, -1, -2147483647 - 1, 2147483647})
        EXPECT_EQ(std::string(OrientationConventionName(outside)), "none") << outside;
    for (int c = 0; c <= 12; ++c)
        EXPECT_EQ(OrientationConventionFromName(OrientationConventionName(c)), c);
}

TEST(OrientationConvention, ComponentNamesAndCounts)
{
    // Convention 10 lists the matrix by rows and 9 by columns, so r12 comes second in one and
    // fourth in the other.
    EXPECT_EQ(ComponentNames(10, 9), (std::vector<std::string>{"r11", "r12", "r13", "r21", "r22", "r23", "r31", "r32", "r33"}));
    EXPECT_EQ(ComponentNames(9, 9), (std::vector<std::string>{"r11", "r21", "r31", "r12", "r22", "r32", "r13", "r23", "r33"}));
    EXPECT_EQ(ComponentNames(12, 3), (std::vector<std::string>{"steer", "camber", "spin"}));
    EXPECT_EQ(ComponentNames(4, 3), (std::vector<std::string>{"Z", "Y", "Zdot"}));
    EXPECT_EQ(ComponentNames(11, 3), (std::vector<std::string>{"Y", "Z", "X"}));
    EXPECT_EQ(ComponentNames(1, 4), (std::vector<std::string>{"q1", "q2", "q3", "q4"}));
    // Outside 1..12 the start of the table, never a read before or past it.
    for (int outside : {0, 13, -1, -1000})
        EXPECT_EQ(std::string(OrientationComponentNames(outside)[0]), "q1") << outside;

    // Indexed by convention number; entry 0 is for none.
    const int counts[] = {0, 4, 3, 3, 3, 3, 3, 3, 3, 9, 9, 3, 3};
    for (int c = 0; c <= 12; ++c)
        EXPECT_EQ(OrientationComponentCount(c), counts[c]);
    EXPECT_EQ(OrientationComponentCount(-1), 0);
    EXPECT_EQ(OrientationComponentCount(13), 0);
}
