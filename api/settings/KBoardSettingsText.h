#ifndef KBOARDSETTINGSTEXT_H
#define KBOARDSETTINGSTEXT_H

#include <cstdint>
#include <initializer_list>
#include <ostream>

// The text form the board settings share: two empty lines, the heading, one line per value
// (its label, then the value in decimal) or per group (the label alone), and an empty line.
// Every line is flushed as it ends, so that the text is out even if the program stops.
struct KBoardSettingsLine {
    const char* label;
    bool hasValue;
    uint32_t value;
};

inline KBoardSettingsLine BoardSettingsGroup(const char* label)
{
    return {label, false, 0};
}

inline KBoardSettingsLine BoardSettingsValue(const char* label, uint32_t value)
{
    return {label, true, value};
}

inline void PrintBoardSettings(std::ostream& out, const char* heading, std::initializer_list<KBoardSettingsLine> lines)
{
    out << std::endl << std::endl << heading << std::endl;
    for (const KBoardSettingsLine& line : lines) {
        out << line.label;
        if (line.hasValue)
            out << line.value;
        out << std::endl;
    }
    out << std::endl;
}

#endif
