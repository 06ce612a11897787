#ifndef KSOCKET_H
#define KSOCKET_H

#include <string>
#include <vector>

struct hostent;

// One operating-system socket descriptor. Every failing system call becomes a socket error
// code (KSocketError.h) at the root of the calling thread's error tree, with the operation's
// own code (41xx here, 42xx and 43xx in the subclasses) as a cascade entry above it, and is
// kept as the socket's last error for the connection-lost test. Would-block is no failure: the
// operations that can meet it return 4051 and leave the tree alone.
//
// Sockets are plain classes, not in the class registry; their class numbers key the event log
// and form their error codes. A socket owns its descriptor and closes it on destruction.
class KSocket {
public:
    static const int kClassNumber = 41;

    KSocket();
    virtual ~KSocket();
    KSocket(const KSocket&) = delete;
    KSocket& operator=(const KSocket&) = delete;

    // Makes the socket interface usable for this process (on Linux: SIGPIPE is ignored, so a
    // write to a closed connection fails with 4052 instead of ending the process, except in the
    // client API, see KSocketVariant.h; on Windows: the socket library 2.2 is started); 0, or
    // 4107 on Linux, 4100 to 4106 on Windows. Each socket holds the library from its
    // construction to its destruction; a successful acquire is ended by one release.
    static int AcquireSocketLibrary();
    static void ReleaseSocketLibrary();

    void Close();

    int SetBlockingMode(bool blocking);
    int SetBlocking();
    int SetNonBlocking();
    int SetMinimumLatency();
    int SetBigReceiveBuffer();
    int SetKeepAlive();
    int SetGracefulShutdown();
    int SetAbortiveShutdown();

    // Resolves a host name (null: this host) to a copy of the resolver's host entry, the
    // calling thread's until its next lookup; 0 or 4112.
    static int GetHostByName(const char* name, hostent** result);

    // Takes over a descriptor as it is; an open one is not closed first.
    int SetDescriptor(int descriptor);
    int GetDescriptor() const { return descriptor_; }
    int GetLastError() const { return lastError_; }

    // Keeps a code as the last error, for an owner that made the failing call itself.
    void SetLastError(int code) { lastError_ = code; }

    // Translates the current error number and keeps the code as the last error.
    int UpdateLastError();

    // Whether a code means that the connection is gone (a closed descriptor, a reset, an
    // unreachable network, ...). Time-outs, refusals and would-block are not.
    static bool IsConnectionLostError(int code);

    // The same test on the root code of the calling thread's error tree, which also counts the
    // network objects' lost-connection codes 2111, 2115 and 2118. For callers that hold no
    // socket of their own.
    static bool IsConnectionLostRootError();

    // No descriptor, or a last error that means the connection is gone.
    bool IsConnectionLost() const;

    // The four numbers of a dotted text, each cut to its low 8 bits; missing parts are 0.
    static void ParseDottedAddress(const char* text, unsigned char bytes[4]);

    // Whether the first number of a dotted text is a group address (224 to 239).
    static bool IsMulticastAddress(const char* text);

    // Appends the addresses of this computer as the build counts them (KSocketVariant.h): those
    // of its Ethernet interfaces, or those its host name resolves to.
    static int GetLocalIpAddresses(std::vector<std::string>& addresses);

    // Appends the IPv4 address of every interface whose name begins with "eth", in the
    // system's order; 0, 4113 or 4114. A platform file implements it.
    static int GetInterfaceIpAddresses(std::vector<std::string>& addresses);

    // Appends every IPv4 address this computer's host name resolves to, in the resolver's
    // order; 0 or 4112.
    static int GetHostNameIpAddresses(std::vector<std::string>& addresses);

    // The address of the interface of exactly that name (any name); 0, 4115, 4116 or 4117.
    static int GetIpAddressOfInterface(const std::string& name, std::string& address);

    // 0 when the text is a canonical dotted IPv4 address, else 4118.
    static int IsValidIpAddress(const std::string& text);

    // Whether the address lies in the network under the mask; the network "127.0.0.1" stands
    // for every local address.
    static bool IsSameSubnet(const std::string& network, const std::string& mask, const std::string& address);

protected:
    // A root entry without an event, for the refusals of the static operations, which belong
    // to no object. Returns the code.
    static int RecordRootError(int code);

    // The report of a failed system call with the operation's code: the error number becomes
    // the last error, the descriptor is closed when asked, the socket code is the root entry and
    // the operation's code the cascade entry above it. Returns the operation's code.
    int ReportFailure(int operationCode, bool closing, int line);

    // The same where the error number was already translated into the code.
    int ReportFailureCode(int socketCode, int operationCode, bool closing, int line);

    // Takes the next steps of a would-block or failed send or receive: 4051 is returned
    // without an entry, anything else is reported with the operation's code.
    int ReportTransferFailure(int operationCode, int line);

    // Ends a single send or receive call that returned count: the count on success, else 0
    // and the failure taken as ReportTransferFailure takes it. Returns 0 or the code.
    int FinishTransfer(long count, int* transferred, int operationCode, int line);

    int descriptor_ = -1;
    int lastError_ = 0;

private:
    // Whether the constructor's start of the socket library succeeded and so must be ended.
    bool libraryAcquired_ = false;
};

#endif
