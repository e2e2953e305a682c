#pragma once
// Reading the device's flash through OpenOCD, with whatever probe the user has.
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "OpenOcdUpload.h"
#include "ProcedureHost.h"

namespace quillmark {

struct OpenOcdDumpFields {
    std::string Program;    // the openocd program; empty: the one on PATH
    std::string Interface;  // an interface name of OpenOCD's or a configuration file
    std::uint32_t From = 0x08000000;
    std::uint32_t Size = 0x20000;
    std::chrono::milliseconds TimeLimit = kOpenOcdTimeLimit;
};

// Logs the program and interface and the READ line, and reads the range; the device runs
// again afterwards. A request to stop ends OpenOCD. A failure is a quillmark::Error telling
// why, OpenOCD's last lines beneath.
std::vector<std::uint8_t> ReadFlashWithOpenOcd(const OpenOcdDumpFields& fields, ProcedureHost& host);

// What the device holds where `expected` goes, from fields.From on (fields.Size plays no
// part), without reading what it holds already: logs the program and interface and the
// COMPARE line, compares each 8 KB sector, counted from fields.From, with the expected bytes
// and (behind the image area) with erased bytes (FF) through a CRC-32 that OpenOCD takes of
// the flash, and reads only those that hold neither, after one READ line naming them; the
// device runs again afterwards. The other sectors are returned as the bytes they matched. A request to stop ends
// OpenOCD. A failure is a quillmark::Error telling why, OpenOCD's last lines beneath.
std::vector<std::uint8_t> ReadWhereItDiffersWithOpenOcd(const OpenOcdDumpFields& fields,
                                                        std::span<const std::uint8_t> expected, ProcedureHost& host);

}  // namespace quillmark
