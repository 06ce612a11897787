// The texts of the matrix file archive's error codes (class number 10003). The client API
// has no such archive; the measuring driver has, and reports these codes in its error
// replies. The texts are shown as they stand, double blanks included.
#include "error/KErrorRegistrar.h"

namespace {

// Pairs each error code with its text and a third value of 1 or 0, in an array of registrar
// objects that nothing here reads by name, so any effect has to come from constructing the
// elements. A code is the class number times 100 plus a running number: 10003 * 100 + 21 gives
// 1000321. The running numbers go from 0 to 25 without a gap, and a code must stay unique because
// it identifies its text. Adjacent string literals join into one text, so a split line must keep
// its blank at the break. The generated Markdown list folds the line breaks, tabs and double
// blanks into single spaces.
const KErrorRegistrar kErrors[] = {
    {1000300, "KArchiveKMAT::ReadFltMatrix() Error  \n\t Matrix not found \n\t (KARCHIVEKMAT_READFLTMATRIX)", 1},
    {1000301, "KArchiveKMAT::WriteFltMatrix() Error  \n\t Could not write matrix \n\t (KARCHIVEKMAT_WRITEFLTMATRIX)", 1},
    {1000302, "KArchiveKMAT::WriteObject() Error  \n\t (KARCHIVEKMAT_WRITEOBJECT)", 0},
    {1000303, "KArchiveKMAT::ReadObject() Error  \n\t (KARCHIVEKMAT_READOBJECT)", 0},
    {1000304,
     "KArchiveKMAT::ReadObject() Error  \n\t The object found in the archive is no scalar \n\t "
     "(KARCHIVEKMAT_READOBJECT_NOSCALAR)",
     1},
    {1000305, "KArchiveKMAT::ReadObject() Error  \n\t (KARCHIVEKMAT_READOBJECT_INVALIDSIZE)", 0},
    {1000306, "KArchiveKMAT::WriteArray() Error  \n\t (KARCHIVEKMAT_WRITEARRAY)", 0},
    {1000307,
     "KArchiveKMAT::WriteMatrix() Error  \n\t The size arguments given by user are invalid \n\t "
     "(KARCHIVEKMAT_WRITEMATRIX_INVALID_SIZE)",
     1},
    {1000308, "KArchiveKMAT::ReadArray() Error  \n\t (KARCHIVEKMAT_READARRAY)", 0},
    {1000309,
     "KArchiveKMAT::ReadMatrix() Error  \n\t The dimensions of the matrix found in the archive don't match the ones "
     "given by the user \n\t (KARCHIVEKMAT_READARRAY_INVALIDSIZE)",
     0},
    {1000310,
     "KArchiveKMAT::ReadMatrix() Error  \n\t The size arguments given by user are invalid \n\t "
     "(KARCHIVEKMAT_READMATRIX_INVALIDARGUMENTS)",
     0},
    {1000311, "KArchiveKMAT::ReadMatrix() Error  \n\t (KARCHIVEKMAT_READMATRIX)", 0},
    {1000312, "KArchiveKMAT::ReadMatrix() Error  \n\t (KARCHIVEKMAT_READMATRIX_INVALIDSIZE)", 0},
    {1000313, "KArchiveKMAT::Open() Error  \n\t Failed to open file \n\t (KARCHIVEKMAT_OPEN)", 0},
    {1000314, "KArchiveKMAT::Close() Error  \n\t Failed to close file \n\t (KARCHIVEKMAT_CLOSE)", 0},
    {1000315,
     "KArchiveKMAT::ReadFirstFltMatrix() Error \n\t Error reading matrix header\n\t "
     "(KARCHIVEKMAT_READFIRSTFLTMATRIX_HEADER)",
     1},
    {1000316,
     "KArchiveKMAT::ReadFirstFltMatrix() Error \n\t Error reading matrix name\n\t "
     "(KARCHIVEKMAT_READFIRSTFLTMATRIX_NAME)",
     1},
    {1000317,
     "KArchiveKMAT::ReadFirstFltMatrix() Error \n\t Error reading matrix\n\t (KARCHIVEKMAT_READFIRSTFLTMATRIX_MATRIX)",
     0},
    {1000318,
     "KArchiveKMAT::ReadNextFltMatrix() Error \n\t Error reading matrix header\n\t "
     "(KARCHIVEKMAT_READNEXTFLTMATRIX_HEADER)",
     1},
    {1000319,
     "KArchiveKMAT::ReadNextFltMatrix() Error \n\t Error reading matrix name\n\t (KARCHIVEKMAT_READNEXTFLTMATRIX_NAME)",
     1},
    {1000320,
     "KArchiveKMAT::ReadNextFltMatrix() Error \n\t Error reading matrix header\n\t "
     "(KARCHIVEKMAT_READNEXTFLTMATRIX_MATRIX)",
     1},
    {1000321,
     "KArchiveKMAT::WriteFltMatrix() Error \n\t Other value with the same name already written \n\t "
     "(KARCHIVEKMAT_WRITEFLTMATRIX_ALREADYWRITTEN)",
     1},
    {1000322,
     "KArchiveKMAT::WriteFltMatrix() Error \n\t Output stream is 0-pointer. Use SelectOutputStream() first \n\t "
     "(KARCHIVEKMAT_WRITEFLTMATRIX_NOOUTPUTSTREAM)",
     1},
    {1000323,
     "KArchiveKMAT::ReadFltMatrix() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t "
     "(KARCHIVEKMAT_READFLTMATRIX_NOINPUTSTREAM)",
     1},
    {1000324,
     "KArchiveKMAT::ReadFirstFltMatrix() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t "
     "(KARCHIVEKMAT_READFIRSTFLTMATRIX_NOINPUTSTREAM)",
     1},
    {1000325,
     "KArchiveKMAT::ReadNextFltMatrix() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t "
     "(KARCHIVEKMAT_READNEXTFLTMATRIX_NOINPUTSTREAM)",
     1},
};

}
