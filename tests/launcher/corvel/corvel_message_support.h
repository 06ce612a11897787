#ifndef CORVEL_MESSAGE_SUPPORT_H
#define CORVEL_MESSAGE_SUPPORT_H

// What the tests of the Corvel messages share: the registered texts of a class's codes,
// composed from the family's patterns and the symbols written out one by one.

#include "framework/error/error_table.h"

#include <string>
#include <vector>

// The patterns of the pieces between the class name and the symbol.
namespace corvelpiece {
const char* const kGenerate = "::GenerateEvent(): Error. \n\t (";
const char* const kNoConnection = "::GenerateEvent(): Error. \n\t No connection. (";
const char* const kReact = "::ReactToEvent(): Error. \n\t (";
const char* const kReactNoConnection = "::ReactToEvent(): Error. \n\t No connection. (";
const char* const kEncode = "::Encode(): Error. \n\t (";
const char* const kDecode = "::Decode(): Error. \n\t (";
}

struct CorvelCode {
    int code;
    const char* piece;
    std::string symbol;
    bool root;
};

inline void AppendCodes(std::vector<ErrorTableEntry>& table, const std::string& className,
                        const std::vector<CorvelCode>& codes)
{
    for (const CorvelCode& c : codes)
        table.push_back({c.code, className + c.piece + c.symbol + ")", c.root});
}

#endif
