// The texts of the text archive's error codes. This unit stands alone (it needs nothing but
// the registrar) so that a deliverable can register the table without the archive: the client
// API shows these codes when the measuring driver reports them.
#include "launcher/archive/KArchiveMErrors.h"

#include "error/KErrorRegistrar.h"

namespace {

using namespace KArchiveMError;

// The texts are shown and compared as they stand, double blanks included. 1000105 has none.
const KErrorRegistrar kErrors[] = {
    {kWriteArray, "KArchiveM::WriteArray() Error  \n\t (KARCHIVEM_WRITEARRAY)", 0},
    {kWriteMatrixInvalidSize,
     "KArchiveM::WriteMatrix(size,columns) Error \n\t size%columns != 0 \n\t (KARCHIVEM_WRITEMATRIX_INVALID_SIZE)", 1},
    {kOpen, "KArchiveM::Open() Error  \n\t Could not open file for reading \n\t (KARCHIVEM_OPEN)", 0},
    {kClose, "KArchiveM::Close() Error  \n\t Could not open file for writing \n\t (KARCHIVEM_CLOSE)", 0},
    {kGetValueString, "KArchiveM::GetValueString() Error  \n\t (KARCHIVEM_GETVALUESTRING)", 0},
    {kGetValueStringSyntaxError,
     "KArchiveM::GetValueString() Error  \n\t Syntax error \n\t (KARCHIVEM_GETVALUESTRING_SYNTAXERROR)", 1},
    {kGetValueStringObjectNotFound,
     "KArchiveM::GetValueString() Error \n\t Object not found \n\t (KARCHIVEM_GETVALUESTRING_OBJECTNOTFOUND)", 1},
    {kReadObject, "KArchiveM::ReadObject() Error  \n\t (KARCHIVEM_READOBJECT)", 0},
    {kReadObjectTypeMismatch,
     "KArchiveM::ReadObject() Error  \n\t Type mismatch \n\t (KARCHIVEM_READOBJECT_TYPEMISMATCH)", 1},
    {kReadObjectSyntaxError, "KArchiveM::ReadObject() Error  \n\t Syntax error \n\t (KARCHIVEM_READOBJECT_SYNTAXERROR)",
     0},
    {kGetValueSyntaxError,
     "KArchiveM::GetValue() Error  \n\t Could not convert string to value \n\t (KARCHIVEM_GETVALUE_SYNTAXERROR)", 1},
    {kGetValueNoMatrix,
     "KArchiveM::GetValue() Error  \n\t Invalid matrix dimensions \n\t (KARCHIVEM_GETVALUE_NOMATRIX)", 0},
    {kReadArray, "KArchiveM::ReadArray() Error  \n\t (KARCHIVEM_READARRAY)", 0},
    {kReadArrayTypeMismatch, "KArchiveM::ReadArray() Error  \n\t Type mismatch \n\t (KARCHIVEM_READARRAY_TYPEMISMATCH)",
     0},
    {kReadArrayInvalidSize,
     "KArchiveM::ReadArray() Error  \n\t Size specified in ReadArray() doesn't match the size found in archive \n\t "
     "(KARCHIVEM_READARRAY_INVALIDSIZE)",
     0},
    {kReadArraySyntaxError,
     "KArchiveM::ReadArray() Error  \n\t Syntax error while reading array element \n\t "
     "(KARCHIVEM_READARRAY_SYNTAXERROR)",
     0},
    {kReadMatrix, "KArchiveM::ReadMatrix() Error  \n\t (KARCHIVEM_READMATRIX)", 0},
    {kReadMatrixTypeMismatch,
     "KArchiveM::ReadMatrix() Error  \n\t Type mismatch \n\t (KARCHIVEM_READMATRIX_TYPEMISMATCH)", 0},
    {kReadMatrixInvalidSize,
     "KArchiveM::ReadMatrix() Error  \n\t Size specified in ReadMatrix() doesn't match the size found in archive \n\t "
     "(KARCHIVEM_READMATRIX_INVALIDSIZE)",
     1},
    {kReadMatrixNoMatrix,
     "KArchiveM::ReadMatrix() Error  \n\t Invalid matrix dimensions \n\t (KARCHIVEM_READMATRIX_NOMATRIX)", 1},
    {kReadMatrixInvalidNumColumns,
     "KArchiveM::ReadMatrix() Error  \n\t Number of columns specified in ReadMatrix() doesn't match the number found "
     "in archive \n\t (KARCHIVEM_READMATRIX_INVALIDNUMCOLUMNS)",
     1},
    {kWriteObjectAlreadyWritten,
     "KArchiveM::WriteObject() Error \n\t Object with the same name already written \n\t "
     "(KARCHIVEM_WRITEOBJECT_ALREADYWRITTEN)",
     1},
    {kWriteArrayAlreadyWritten,
     "KArchiveM::WriteArray() Error \n\t Array with the same name already written \n\t "
     "(KARCHIVEM_WRITEARRAY_ALREADYWRITTEN)",
     0},
    {kWriteMatrixAlreadyWritten,
     "KArchiveM::WriteMatrix() Error \n\t Matrix with the same name already written \n\t "
     "(KARCHIVEM_WRITEMATRIX_ALREADYWRITTEN)",
     0},
    {kWriteObjectNoOutputStream,
     "KArchiveM::WriteObject() Error \n\t Output stream is 0-pointer. Use SelectOutputStream() first \n\t "
     "(KARCHIVEM_WRITEOBJECT_NOOUTPUTSTREAM)",
     1},
    {kReadObjectNoInputStream,
     "KArchiveM::GetValueString() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t "
     "(KARCHIVEM_READOBJECT_NOINPUTSTREAM)",
     0},
    {kReadFirstFltMatrixNoInputStream,
     "KArchiveM::ReadFirstFltMatrix() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t "
     "(KARCHIVEM_READFIRSTFLTMATRIX_NOINPUTSTREAM)",
     0},
    {kReadValueStringEndOfFile,
     "KArchiveM::ReadValueString() Error  \n\t Unexpected end of file found \n\t "
     "(KARCHIVEM_READVALUESTRING_ENDOFFILE)",
     1},
    {kReadNextFltMatrixTypeMismatch,
     "KArchiveM::ReadNextFltMatrix() Error  \n\t Type mismatch \n\t (KARCHIVEM_READNEXTFLTMATRIX_TYPEMISMATCH)", 1},
    {kReadNextFltMatrixSyntaxError,
     "KArchiveM::ReadNextFltMatrix() Error  \n\t Syntax error \n\t (KARCHIVEM_READNEXTFLTMATRIX_SYNTAXERROR)", 0},
    {kReadFirstFltMatrix, "KArchiveM::ReadFirstFltMatrix() Error  \n\t  (KARCHIVEM_READFIRSTFLTMATRIX)", 0},
    {kReadNextFltMatrixEndOfFile,
     "KArchiveM::ReadNextFltMatrix() Error  \n\t No (more) matrices found \n\t (KARCHIVEM_READNEXTFLTMATRIX_EOF)", 1},
    {kWriteObjectStringArrayEmpty,
     "KArchiveM::WriteObject() Error  \n\t The string array is empty \n\t (KARCHIVEM_WRITEOBJECT_STRINGARRAY_EMPTY)", 1},
};

}
