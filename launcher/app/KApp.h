#ifndef KAPP_H
#define KAPP_H

// The frame of a console program: Run stores the command line, parses it, executes when the
// parsing says to go on and always closes. A subclass fills in the three steps.
class KApp {
public:
    KApp() = default;
    virtual ~KApp() = default;
    KApp(const KApp&) = delete;
    KApp& operator=(const KApp&) = delete;

    // The process's exit code: ParseArguments' when it is not 0, otherwise Execute's. Exit runs
    // in either case.
    int Run(int argc, char** argv);

    // 0 to go on, anything else is the exit code.
    virtual int ParseArguments(int argc, char** argv);
    // The exit code.
    virtual int Execute();
    // The closing step.
    virtual void Exit();

protected:
    int argc_ = 0;
    char** argv_ = nullptr;
};

#endif
