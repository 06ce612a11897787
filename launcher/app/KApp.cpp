/*
 * Runs a program's steps in order; the default steps do nothing and yield 0.
 */
#include "launcher/app/KApp.h"

int KApp::Run(int argc, char** argv)
{
    argc_ = argc;
    argv_ = argv;
    const int parsed = ParseArguments(argc, argv);
    const int result = parsed == 0 ? Execute() : parsed;
    // The result is already fixed, so this step cannot alter it.
    Exit();
    return result;
}

int KApp::ParseArguments(int, char**)
{
    return 0;
}

int KApp::Execute()
{
    return 0;
}

void KApp::Exit()
{
}
