/*
 * Reads a kernel table into rows of text columns and turns single columns into numbers.
 * KReadTableFile drops the header, then passes each line from ReadLine to SplitColumns until the
 * file ends. One bad line empties the rows, so a caller cannot mistake part of a table for the
 * whole.
 */
#include "net/KTableFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A line holds at most 511 characters; the buffer also has room for its line break.
const int kMaxLine = 511;
// 511 characters, the line break and the terminating zero: 513.
const int kLineBuffer = kMaxLine + 2;

const char* const kBlanks = " \t";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

enum class LineRead { Line, End, Failed };

// The next line without its line break. A line that does not fit the buffer fails the read.
LineRead ReadLine(std::FILE* file, std::string& line)
{
    char buffer[kLineBuffer];
    if (!std::fgets(buffer, sizeof buffer, file))
        return std::ferror(file) ? LineRead::Failed : LineRead::End;
    std::size_t length = std::strlen(buffer);
    // Without a line break the line is complete only if the read reached the end of the file;
    // otherwise the buffer filled up first.
    if (length > 0 && buffer[length - 1] == '\n')
        --length;
    else if (!std::feof(file))
        return LineRead::Failed;
    line.assign(buffer, length);
    return LineRead::Line;
}

// The header says nothing the reader needs, however long it is.
bool SkipLine(std::FILE* file)
{
    // An int, so that EOF stays distinct from every character.
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n')
            return true;
    }
    return !std::ferror(file);
}

// With three columns, "a b  c d" becomes "a", "b" and "c d". A line that starts with a blank gets
// an empty first column.
bool SplitColumns(const std::string& line, std::size_t columnCount, std::vector<std::string>& columns)
{
    columns.clear();
    std::size_t end = line.find_first_of(kBlanks);
    columns.push_back(line.substr(0, end));
    while (columns.size() < columnCount) {
        const std::size_t start = end == std::string::npos ? end : line.find_first_not_of(kBlanks, end);
        if (start == std::string::npos)
            return false;
        // The last column runs to the end of the line, blanks included.
        end = columns.size() + 1 == columnCount ? std::string::npos : line.find_first_of(kBlanks, start);
        columns.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return true;
}

}

bool KReadTableFile(const std::string& fileName, std::size_t columnCount, std::vector<std::vector<std::string>>& rows)
{
    rows.clear();
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "r"));
    if (!file || !SkipLine(file.get()))
        return false;
    std::string line;
    std::vector<std::string> columns;
    for (;;) {
        const LineRead read = ReadLine(file.get(), line);
        // A file with nothing after its header is a valid table without rows.
        if (read == LineRead::End)
            return true;
        if (read == LineRead::Failed || !SplitColumns(line, columnCount, columns)) {
            rows.clear();
            return false;
        }
        rows.push_back(columns);
    }
}

unsigned long KTableNumber(const std::string& column, int base)
{
    return std::strtoul(column.c_str(), nullptr, base);
}
