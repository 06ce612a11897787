#ifndef EXPORTED_CALLS_H
#define EXPORTED_CALLS_H

// The public calls of the client API's exported classes, read from the text of their headers,
// and the calls a guide lists for each class, so that a test can hold one against the other.
// A call is compared by its signature written one way: the return type, the name, the
// parameters' types without their names and default values, and const; "explicit" and the
// spacing do not count.

#include <string>
#include <vector>

struct ExportedCall {
    std::string className;
    std::string name;       // "GetPosition", "KData", "~KData", "operator="
    std::string signature;  // "bool GetPosition(int, double*, double*, double*) const"
    std::string where;      // the file and line it was read from
};

// The text without its leading and trailing blanks.
std::string Trimmed(const std::string& text);
// The texts between backquotes.
std::vector<std::string> Quoted(const std::string& cell);

// The signature of a declaration as written ("uint16_t* Pixels(int e, int l) const"), without
// its ';'; false when it does not read as one.
bool CallSignature(const std::string& declaration, std::string& name, std::string& signature);

// The public member functions of every class marked K_ORVANEAPI_EXPORT in the headers, in the
// order they stand; a header that cannot be read, or a class whose body does not end, is said
// in error.
std::vector<ExportedCall> ExportedCalls(const std::vector<std::string>& headers, std::string& error);

// The calls a guide lists: the backquoted calls in the first cell of each row of a table whose
// first header cell names one of the classes in backquotes ("| `KDataPixels` call | ... |").
// A backquoted text there that does not read as a call is said in error.
std::vector<ExportedCall> GuideCalls(const std::string& guide, const std::vector<std::string>& classes,
                                     std::string& error);

#endif
