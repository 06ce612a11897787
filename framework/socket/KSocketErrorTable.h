#ifndef KSOCKETERRORTABLE_H
#define KSOCKETERRORTABLE_H

#include <cstddef>

// One row of a platform's map from its error numbers to socket error codes.
struct KSocketErrorRow {
    int number;
    int code;
};

// The code of the number's row, or the fallback for a number the table lacks.
template <std::size_t N>
int KFindSocketErrorCode(const KSocketErrorRow (&table)[N], int number, int fallback)
{
    for (const KSocketErrorRow& row : table) {
        if (row.number == number)
            return row.code;
    }
    return fallback;
}

#endif
