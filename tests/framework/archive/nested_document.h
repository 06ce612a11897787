#ifndef NESTED_DOCUMENT_H
#define NESTED_DOCUMENT_H

#include <string>

// A document of count elements "e", each inside the one before.
inline std::string NestedDocument(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<e>";
    for (int i = 0; i < count; ++i)
        text += "</e>";
    return text;
}

#endif
