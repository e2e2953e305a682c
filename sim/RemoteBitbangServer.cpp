#include "RemoteBitbangServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Error.h"

namespace quillmark::sim {

namespace {
constexpr int IdlePollMs = 100;

[[noreturn]] void ThrowSocketError(const std::string& what) {
    throw Error("debug port: " + what + ": " + std::strerror(errno));
}
}  // namespace

RemoteBitbangServer::RemoteBitbangServer(DebugTarget& target, std::uint16_t port) : FTarget(target) {
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FListener < 0) ThrowSocketError("cannot open a socket");
    const int on = 1;
    setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(FListener);
        errno = error;
        ThrowSocketError("cannot listen on 127.0.0.1 port " + std::to_string(port));
    }
    socklen_t length = sizeof address;
    if (listen(FListener, 1) != 0 || getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        close(FListener);
        errno = error;
        ThrowSocketError("cannot listen");
    }
    FPort = ntohs(address.sin_port);
}

RemoteBitbangServer::~RemoteBitbangServer() {
    Close();
    close(FListener);
}

void RemoteBitbangServer::Close() {
    if (FClient >= 0) close(FClient);
    FClient = -1;
}

void RemoteBitbangServer::Accept() {
    FClient = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (FClient < 0) return;
    // Every scan waits for its answers: send them at once.
    const int on = 1;
    setsockopt(FClient, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void RemoteBitbangServer::Serve(const std::function<bool()>& stop) {
    while (!stop()) {
        const bool running = FClient >= 0 && FTarget.Running();
        pollfd watched{FClient >= 0 ? FClient : FListener, POLLIN, 0};
        const int ready = poll(&watched, 1, running ? 0 : IdlePollMs);
        if (ready < 0 && errno != EINTR) ThrowSocketError("waiting for the debugger");
        if (ready > 0) {
            if (FClient < 0)
                Accept();
            else if (!ServeClient())
                Close();
        }
        if (FClient >= 0) FTarget.RunSlice(SliceInstructions);
    }
}

bool RemoteBitbangServer::ServeClient() {
    char requests[4096];
    const ssize_t received = recv(FClient, requests, sizeof requests, 0);
    if (received <= 0) return received < 0 && errno == EINTR;
    FBytesReceived += static_cast<std::uint64_t>(received);
    std::string answers;
    JtagChain& chain = FTarget.Chain();
    for (ssize_t i = 0; i < received; ++i) {
        const char request = requests[i];
        if (request >= '0' && request <= '7') {
            const int pins = request - '0';
            chain.Drive(pins & 4, pins & 2, pins & 1);
        } else if (request == 'R') {
            answers += chain.Tdo() ? '1' : '0';
        } else if (request >= 'r' && request <= 'u') {
            const int lines = request - 'r';
            if (lines & 2) chain.ResetTaps();
            FTarget.HoldReset(lines & 1);
        }
    }
    for (std::size_t sent = 0; sent < answers.size();) {
        const ssize_t n = send(FClient, answers.data() + sent, answers.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace quillmark::sim
