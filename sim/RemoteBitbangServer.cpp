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

RemoteBitbangServer::RemoteBitbangServer(DebugTarget& target, std::uint16_t port) : target_(target) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) ThrowSocketError("cannot open a socket");
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(listener_);
        errno = error;
        ThrowSocketError("cannot listen on 127.0.0.1 port " + std::to_string(port));
    }
    socklen_t length = sizeof address;
    if (listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        close(listener_);
        errno = error;
        ThrowSocketError("cannot listen");
    }
    port_ = ntohs(address.sin_port);
}

RemoteBitbangServer::~RemoteBitbangServer() {
    Close();
    close(listener_);
}

void RemoteBitbangServer::Close() {
    if (client_ >= 0) close(client_);
    client_ = -1;
}

void RemoteBitbangServer::Accept() {
    client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client_ < 0) return;
    // Every scan waits for its answers: send them at once.
    const int on = 1;
    setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void RemoteBitbangServer::Serve(const std::function<bool()>& stop) {
    while (!stop()) {
        const bool running = client_ >= 0 && target_.Running();
        pollfd watched{client_ >= 0 ? client_ : listener_, POLLIN, 0};
        const int ready = poll(&watched, 1, running ? 0 : IdlePollMs);
        if (ready < 0 && errno != EINTR) ThrowSocketError("waiting for the debugger");
        if (ready > 0) {
            if (client_ < 0)
                Accept();
            else if (!ServeClient())
                Close();
        }
        if (client_ >= 0) target_.RunSlice(SliceInstructions);
    }
}

bool RemoteBitbangServer::ServeClient() {
    char requests[4096];
    const ssize_t received = recv(client_, requests, sizeof requests, 0);
    if (received <= 0) return received < 0 && errno == EINTR;
    bytes_received_ += static_cast<std::uint64_t>(received);
    std::string answers;
    JtagChain& chain = target_.Chain();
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
            target_.HoldReset(lines & 1);
        }
    }
    for (std::size_t sent = 0; sent < answers.size();) {
        const ssize_t n = send(client_, answers.data() + sent, answers.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace quillmark::sim
