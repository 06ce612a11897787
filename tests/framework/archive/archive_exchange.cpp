// One settings archive, written by one build and read back by another: the Windows build
// writes exponents with three digits (1e-005), the Linux probe process with two (1e-05), and
// each reads the other's files with the same values.
//
//   archive_exchange write FILE            writes the values, plain and encrypted (FILE.enc)
//   archive_exchange check FILE DIGITS     reads both back, checks every value, and that the
//                                          writer wrote exponents of that many digits
// Exit code 0 when all is well; every mismatch is printed.

#include "archive/KArchiveXML.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Values whose written exponents have two digits in one build and three in the other, and
// the largest and smallest the texts carry.
const double kDoubles[] = {1e-05, 6.02214076e+23, -2.5e-07, 1.5e+100, -1.23456789012345e-300, 0.1, 1234567.0};
const float kFloats[] = {3.5e+20f, -1.25e-10f, 7.0f};
const int kInteger = -2147483647;
const std::string kText = "exponents: 1e-05 or 1e-005";

int Write(const std::string& file)
{
    for (bool encrypted : {false, true}) {
        KArchiveXML archive(encrypted ? file + ".enc" : file, 0, encrypted, "");
        if (archive.Open(false) != 0)
            return 1;
        int i = 0;
        for (double value : kDoubles)
            archive.WriteObject("d" + std::to_string(i++), value);
        i = 0;
        for (float value : kFloats)
            archive.WriteObject("f" + std::to_string(i++), value);
        archive.WriteObject("i", kInteger);
        archive.WriteObject("t", kText);
        archive.WriteObject("array", kDoubles, static_cast<int>(sizeof kDoubles / sizeof kDoubles[0]));
        if (archive.Close() != 0)
            return 1;
    }
    return 0;
}

int Check(const std::string& file, int digits)
{
    int failures = 0;
    auto fail = [&failures](const std::string& what) {
        std::printf("mismatch: %s\n", what.c_str());
        ++failures;
    };

    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string form = digits == 3 ? "1e-005" : "1e-05<";
    if (text.find(form) == std::string::npos)
        fail("the writer's exponent form " + form + " is not in " + file);

    for (bool encrypted : {false, true}) {
        const std::string name = encrypted ? file + ".enc" : file;
        KArchiveXML archive(name, 0, encrypted, "");
        if (archive.Open(true) != 0) {
            fail("cannot open " + name);
            continue;
        }
        int i = 0;
        for (double value : kDoubles) {
            double read = 0;
            const std::string setting = "d" + std::to_string(i++);
            if (archive.ReadObject(setting, &read) != 0 || read != value)
                fail(name + " " + setting);
        }
        i = 0;
        for (float value : kFloats) {
            float read = 0;
            const std::string setting = "f" + std::to_string(i++);
            if (archive.ReadObject(setting, &read) != 0 || read != value)
                fail(name + " " + setting);
        }
        int integer = 0;
        if (archive.ReadObject("i", &integer) != 0 || integer != kInteger)
            fail(name + " i");
        std::string readText;
        if (archive.ReadObject("t", &readText) != 0 || readText != kText)
            fail(name + " t");
        double* array = nullptr;
        int count = 0;
        const int count0 = static_cast<int>(sizeof kDoubles / sizeof kDoubles[0]);
        if (archive.ReadObject("array", &array, &count) != 0 || count != count0)
            fail(name + " array");
        for (int k = 0; array != nullptr && k < count && k < count0; ++k) {
            if (array[k] != kDoubles[k])
                fail(name + " array[" + std::to_string(k) + "]");
        }
        delete[] array;
        archive.Close();
    }
    return failures == 0 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 3)
        return Write(argv[2]);
    if (mode == "check" && argc == 4)
        return Check(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: archive_exchange write FILE | check FILE DIGITS\n");
    return 2;
}
