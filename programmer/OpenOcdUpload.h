#pragma once
// The upload through OpenOCD: the same job as the vendor library's upload, done by the
// `openocd` program with whatever SWD probe the user has.
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ImageParts.h"
#include "ProcedureHost.h"
#include "UploadProcedure.h"

namespace quillmark {

// Ends an OpenOCD run that has not finished by then; a whole upload takes seconds.
inline constexpr std::chrono::milliseconds kOpenOcdTimeLimit = std::chrono::seconds(120);

struct OpenOcdUploadFields {
    std::string FileOutput;  // the file to write at Address: the patched image by default
    std::string Program;     // the openocd program; empty: the one on PATH
    std::string Interface;   // an interface name of OpenOCD's or a configuration file
    std::chrono::milliseconds TimeLimit = kOpenOcdTimeLimit;
    // When set, what the sectors the file touches hold is handed to it before anything is
    // written (read from the device only in the sectors that differ from the file), as
    // SectorChoice tells.
    SectorChoice BeforeWrite = {};
    std::uint32_t Address = 0x08000000;
};

// The openocd program the fields name, or the one on PATH. Raises a message naming the
// package to install when there is none, or naming the path that holds no program.
std::string OpenOcdProgram(const std::string& given);

// Logs "UPLOAD ...", the program and interface, with BeforeWrite the COMPARE line, the READ
// line of the sectors that differ and what BeforeWrite logs (and, writing only its
// sectors, stops there when it names none), the WRITE line and each phase OpenOCD reports
// (moving the host's progress on), and "DONE"; host handling as the vendor library's
// upload. A failure is a quillmark::Error telling why, OpenOCD's last lines
// beneath.
void RunOpenOcdUploadProcedure(const OpenOcdUploadFields& fields, ProcedureHost& host);

}  // namespace quillmark
