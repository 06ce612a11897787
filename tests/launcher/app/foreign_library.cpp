// A shared library that is not the client API: it has no creation function.
extern "C" int KForeignLibraryAnswer()
{
    return 42;
}
