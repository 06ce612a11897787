// Messages over loopback TCP through a network object, beside a plain socket doing the same
// exchange with the same bytes (the limit): round trips per second against an echoing peer,
// and messages per second received from a peer that sends without pause. The argument is the
// body size: 6 bytes (a short text) to 61440 bytes (60 KB).
//
// The peer is a thread with raw blocking sockets that reads frames by their header alone.
// On a shared machine, run it pinned to one processor for steady figures:
//     taskset -c 1 build/release/bench/net/bench_net

#include "message/KMessageString.h"
#include "net/KNetObjectEthernetTCP.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const int kMaximumMessageLength = 65535;

bool WriteAll(int descriptor, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = send(descriptor, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int descriptor, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = recv(descriptor, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void NoDelay(int descriptor)
{
    const int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The text of a string message whose body has the given size (2 bytes of it are the length).
std::string TextOfBody(int bodySize)
{
    return std::string(static_cast<std::size_t>(bodySize - 2), 't');
}

// The bytes a string message with that text takes on the wire.
std::string FrameOf(const std::string& text)
{
    const std::size_t total = 8 + 2 + text.size();
    std::string frame;
    auto word = [&frame](std::size_t v) {
        frame += static_cast<char>(v & 0xFF);
        frame += static_cast<char>(v >> 8 & 0xFF);
    };
    word(total);
    word(153);
    word(2);
    word(0);
    word(text.size());
    return frame + text;
}

// A peer on a loopback port: it accepts one connection and either echoes every frame or
// sends the given frame over and over, until the connection goes.
class Peer {
public:
    enum Mode { Echo, Flood };

    Peer(Mode mode, std::string frame) : mode_(mode), frame_(std::move(frame))
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Run(); });
    }

    ~Peer()
    {
        thread_.join();
        close(listener_);
    }

    uint16_t Port() const { return port_; }

private:
    void Run()
    {
        const int descriptor = accept(listener_, nullptr, nullptr);
        if (descriptor < 0)
            return;
        NoDelay(descriptor);
        if (mode_ == Flood) {
            std::string burst;
            while (burst.size() < 256 * 1024)
                burst += frame_;
            while (WriteAll(descriptor, burst.data(), burst.size())) {
            }
        } else {
            std::string frame(kMaximumMessageLength, '\0');
            for (;;) {
                if (!ReadAll(descriptor, &frame[0], 8))
                    break;
                const std::size_t total = static_cast<uint8_t>(frame[0]) | static_cast<uint8_t>(frame[1]) << 8;
                if (total < 8 || !ReadAll(descriptor, &frame[8], total - 8) || !WriteAll(descriptor, frame.data(), total))
                    break;
            }
        }
        close(descriptor);
    }

    Mode mode_;
    std::string frame_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

std::unique_ptr<KNetObjectEthernetTCP> Connect(uint16_t port, bool nonBlocking)
{
    return std::make_unique<KNetObjectEthernetTCP>("127.0.0.1", port, kMaximumMessageLength, kMaximumMessageLength,
                                                   nonBlocking, true, 5, 0, 5, 0, 5000, 5000);
}

// sameOptions: the receive buffer the socket layer gives its TCP connections (65535 bytes,
// which on Linux also ends the kernel's automatic tuning of the receive window).
int PlainConnect(uint16_t port, bool sameOptions)
{
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    if (sameOptions) {
        const int size = 65535;
        setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(descriptor);
        return -1;
    }
    NoDelay(descriptor);
    return descriptor;
}

// Receives one message as the event handler does: created, checked, then deleted.
bool ReceiveOne(KNetObject& net, int bodySize)
{
    for (;;) {
        KMessage* message = nullptr;
        const int result = net.Receive(message);
        const bool expected = message && message->GetClassID() == KMessageString::classInfo.classNumber
                              && message->BodyLength() == bodySize;
        delete message;
        if (result != 0)
            return false;
        if (message)
            return expected;
    }
}

// Receives one message into the caller's message of the expected class, decoded in place.
bool ReceiveInto(KNetObject& net, KMessageString& into, int bodySize)
{
    for (;;) {
        KMessage* message = &into;
        if (net.Receive(message) != 0 || message != &into)
            return false;
        if (into.GetMessageNumber() != 0) {
            const bool expected = into.BodyLength() == bodySize;
            into.SetMessageNumber(0);
            return expected;
        }
    }
}

void NetObjectRoundTrip(benchmark::State& state, bool nonBlocking)
{
    const std::string text = TextOfBody(static_cast<int>(state.range(0)));
    Peer peer(Peer::Echo, "");
    auto net = Connect(peer.Port(), nonBlocking);
    KMessageString request(text, 0);
    for (auto _ : state) {
        if (net->Send(&request) != 0 || !ReceiveOne(*net, static_cast<int>(state.range(0)))) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundTrip_NetObject(benchmark::State& state)
{
    NetObjectRoundTrip(state, false);
}

void BM_RoundTrip_NetObjectNonBlocking(benchmark::State& state)
{
    NetObjectRoundTrip(state, true);
}

void BM_RoundTrip_PlainSocket(benchmark::State& state)
{
    const std::string frame = FrameOf(TextOfBody(static_cast<int>(state.range(0))));
    Peer peer(Peer::Echo, "");
    const int descriptor = PlainConnect(peer.Port(), state.range(1) != 0);
    std::string reply(frame.size(), '\0');
    for (auto _ : state) {
        if (!WriteAll(descriptor, frame.data(), frame.size()) || !ReadAll(descriptor, &reply[0], reply.size())) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    close(descriptor);
    state.SetItemsProcessed(state.iterations());
}

void BM_Stream_NetObject(benchmark::State& state)
{
    const int bodySize = static_cast<int>(state.range(0));
    Peer peer(Peer::Flood, FrameOf(TextOfBody(bodySize)));
    auto net = Connect(peer.Port(), false);
    for (auto _ : state) {
        if (!ReceiveOne(*net, bodySize)) {
            state.SkipWithError("receive failed");
            break;
        }
    }
    net.reset();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (bodySize + 8));
}

void BM_Stream_NetObjectPreallocated(benchmark::State& state)
{
    const int bodySize = static_cast<int>(state.range(0));
    Peer peer(Peer::Flood, FrameOf(TextOfBody(bodySize)));
    auto net = Connect(peer.Port(), false);
    KMessageString into;
    for (auto _ : state) {
        if (!ReceiveInto(*net, into, bodySize)) {
            state.SkipWithError("receive failed");
            break;
        }
    }
    net.reset();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (bodySize + 8));
}

// Reads as much as there is, up to 128 KB a call, and takes the messages from what came by their
// length words.
void BM_Stream_PlainSocket(benchmark::State& state)
{
    const std::string frame = FrameOf(TextOfBody(static_cast<int>(state.range(0))));
    Peer peer(Peer::Flood, frame);
    const int descriptor = PlainConnect(peer.Port(), state.range(1) != 0);
    std::string buffer(2 * kMaximumMessageLength, '\0');
    std::size_t start = 0;
    std::size_t end = 0;
    for (auto _ : state) {
        while (end - start < frame.size()) {
            if (start > 0) {
                std::memmove(&buffer[0], &buffer[start], end - start);
                end -= start;
                start = 0;
            }
            const ssize_t n = recv(descriptor, &buffer[end], buffer.size() - end, 0);
            if (n <= 0) {
                state.SkipWithError("receive failed");
                break;
            }
            end += static_cast<std::size_t>(n);
        }
        const std::size_t total = static_cast<uint8_t>(buffer[start]) | static_cast<uint8_t>(buffer[start + 1]) << 8;
        if (total != frame.size()) {
            state.SkipWithError("framing lost");
            break;
        }
        start += total;
    }
    close(descriptor);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
}

BENCHMARK(BM_RoundTrip_NetObject)->Arg(6)->Arg(61440)->UseRealTime();
BENCHMARK(BM_RoundTrip_NetObjectNonBlocking)->Arg(6)->Arg(61440)->UseRealTime();
// Second argument 1: the plain socket gets the network object's receive buffer size.
BENCHMARK(BM_RoundTrip_PlainSocket)->Args({6, 0})->Args({61440, 0})->Args({6, 1})->Args({61440, 1})->UseRealTime();
BENCHMARK(BM_Stream_NetObject)->Arg(64)->Arg(1024)->Arg(16384)->Arg(61440)->UseRealTime();
BENCHMARK(BM_Stream_NetObjectPreallocated)->Arg(64)->Arg(1024)->Arg(16384)->Arg(61440)->UseRealTime();
BENCHMARK(BM_Stream_PlainSocket)
    ->Args({64, 0})->Args({1024, 0})->Args({16384, 0})->Args({61440, 0})
    ->Args({64, 1})->Args({1024, 1})->Args({16384, 1})->Args({61440, 1})
    ->UseRealTime();
