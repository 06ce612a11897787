#ifndef KWINDOWSHANDLE_H
#define KWINDOWSHANDLE_H

#include <windows.h>

// A Windows file handle that is closed when it goes out of scope, unless it was closed on
// purpose. For the Windows platform files only.
class KWindowsHandle {
public:
    explicit KWindowsHandle(HANDLE handle) : handle_(handle) {}
    ~KWindowsHandle()
    {
        if (IsOpen())
            CloseHandle(handle_);
    }
    KWindowsHandle(const KWindowsHandle&) = delete;
    KWindowsHandle& operator=(const KWindowsHandle&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

    // False, with the system's last error set, when closing fails.
    bool Close()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

#endif
