/*
 * Composes the text from its arguments alone; KCycleDataBuffer and Update give the symbol
 * KCYCLEDATABUFFER_UPDATE.
 */
#include "api/driver/KDriverMessageErrorText.h"

#include <algorithm>
#include <cctype>

std::string KDriverMessageErrorText(const std::string& className, const std::string& method,
                                    const std::string& symbolSuffix)
{
    std::string symbol = className + "_" + method;
    // The suffix is appended later and keeps its case. Taking unsigned char matters because
    // toupper is undefined for negative values.
    std::transform(symbol.begin(), symbol.end(), symbol.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return className + "::" + method + "(): Error. \n \t (" + symbol + symbolSuffix + ")";
}
