#pragma once
// Serves a debug target's JTAG chain to OpenOCD's remote_bitbang adapter on a loopback
// TCP port, one client after another. Each request byte is a pin change ('0'-'7': TCK,
// TMS, TDI), a TDO read ('R', answered '0' or '1'), a reset line change ('r'-'u': TRST,
// SRST) or ignored ('B', 'b', 'Q'). The answers to a received chunk go back before the
// next read; while the core runs, it executes between chunks. One thread does all.
#include <cstdint>
#include <functional>

#include "DebugTarget.h"

namespace quillmark::sim {

class RemoteBitbangServer {
public:
    // Listens on 127.0.0.1:`port`; a port of 0 picks a free one. Raises quillmark::Error
    // when the port cannot be had.
    RemoteBitbangServer(DebugTarget& target, std::uint16_t port);
    ~RemoteBitbangServer();
    RemoteBitbangServer(const RemoteBitbangServer&) = delete;
    RemoteBitbangServer& operator=(const RemoteBitbangServer&) = delete;

    std::uint16_t Port() const { return FPort; }

    // Serves until `stop` returns true; it is asked at least every 100 ms.
    void Serve(const std::function<bool()>& stop);

    // Request bytes received so far.
    std::uint64_t BytesReceived() const { return FBytesReceived; }

    // Instructions the running core executes between two looks at the socket.
    static constexpr std::uint64_t SliceInstructions = 2000;

private:
    void Accept();
    // Handles one received chunk; false when the client has gone.
    bool ServeClient();
    void Close();

    DebugTarget& FTarget;
    int FListener = -1;
    int FClient = -1;
    std::uint16_t FPort = 0;
    std::uint64_t FBytesReceived = 0;
};

}  // namespace quillmark::sim
