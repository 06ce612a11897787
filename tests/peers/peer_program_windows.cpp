#include "peers/peer_program_windows.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdio>

namespace {

constexpr int kStarts = 3;

std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}

PeerProgram::~PeerProgram()
{
    if (process_ != nullptr)
        Finish(0);
}

bool PeerProgram::Start(const std::string& name, const std::vector<std::string>& arguments)
{
    const std::string program = ProgramFolder() + name + ".exe";
    // The arguments are plain words of the tests: no quoting is needed.
    std::string commandLine = "\"" + program + "\"";
    for (const std::string& argument : arguments)
        commandLine += " " + argument;
    // Under wine a new process now and then dies in its loader, before its first line, when an
    // address-space layout took the address it needs (c0000018): CreateProcess then fails, and
    // another start succeeds. A program that is not there or not a program fails every start.
    for (int start = 1; start <= kStarts; ++start) {
        STARTUPINFOA startup {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION information {};
        if (CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &information)) {
            CloseHandle(information.hThread);
            process_ = information.hProcess;
            return true;
        }
        const DWORD error = GetLastError();
        std::fprintf(stderr, "PeerProgram: %s could not be started (error %lu, start %d of %d)\n", name.c_str(),
                     static_cast<unsigned long>(error), start, kStarts);
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_EXE_FORMAT)
            break;
    }
    return false;
}

int PeerProgram::Finish(int timeoutMs)
{
    if (process_ == nullptr)
        return -1;
    const HANDLE process = static_cast<HANDLE>(process_);
    process_ = nullptr;
    int result = -1;
    if (WaitForSingleObject(process, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process, &code))
            result = static_cast<int>(code);
    } else {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    }
    CloseHandle(process);
    return result;
}

unsigned short BoundPort(unsigned long long socket)
{
    sockaddr_in address {};
    int size = sizeof address;
    if (getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

unsigned short UnusedLoopbackPort()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    unsigned short port = 0;
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        port = BoundPort(socket);
    closesocket(socket);
    WSACleanup();
    return port;
}
