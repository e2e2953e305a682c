// Stands in for OpenOCD 0.12 with an ST-LINK: prints what OpenOCD prints for an upload,
// as its manual and its own runs show it, along the scenario named in the environment.
//
//   OPENOCD_DOUBLE_SCENARIO  success (the default), split, verify-failure, write-failure,
//                            no-probe, no-target, hang, signal or flood (after "** Programming
//                            Started **" a line too long, then lines without end); for a
//                            compare script read-failure (the first read of a sector fails)
//   OPENOCD_DOUBLE_LOG       a file that receives the arguments, each ended by a zero byte
//   OPENOCD_DOUBLE_HOLD      a file: while it exists (up to a minute) the write is held
//                            half-way, after "** Programming Started **"
//   OPENOCD_DOUBLE_HOLD_CONNECTED  the same, held when connected, before that line
//   OPENOCD_DOUBLE_HUNG      a file the double makes once it has printed its lines and hangs
//   OPENOCD_DOUBLE_HELPER    a file that receives the process id of a helper the double
//                            starts in its own process group (POSIX), which sleeps a minute
//   OPENOCD_DOUBLE_FLASH     a file that a read script ("dump_image") reads as the device's
//                            flash, and that a compare script ("quillmark_compare") compares
//                            with as the flash from 08000000 (erased outside it); the
//                            scenarios above belong to the upload script
//
// Like OpenOCD it takes its arguments as narrow texts (the ANSI code page on Windows) and
// opens the image named in the upload script after undoing the script's Tcl quoting, so a
// test sees whether a path reaches it intact. Everything goes to standard error, as
// OpenOCD's log does.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "ToolHelp.h"

namespace {

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Each piece is written and flushed on its own, with a pause, so the reader gets it in a
// read of its own: cut inside a phase line and between "\r" and "\n".
void PrintInPieces(const std::vector<std::string_view>& pieces) {
    for (const std::string_view piece : pieces) {
        Print(piece);
        Pause(40);
    }
}

const char* const kBanner =
    "Open On-Chip Debugger 0.12.0\n"
    "Licensed under GNU GPL v2\n"
    "For bug reports, read\n"
    "\thttp://openocd.org/doc/doxygen/bugs.html\n";

const char* const kConnected =
    "Info : The selected transport took over low-level target control. The results might differ compared to "
    "plain JTAG/SWD\n"
    "Info : clock speed 1800 kHz\n"
    "Info : STLINK V2J37S7 (API v2) VID:PID 0483:3748\n"
    "Info : Target voltage: 3.245185\n"
    "Info : [stm32h7x.cpu0] Cortex-M7 r1p2 processor detected\n"
    "Info : [stm32h7x.cpu0] target has 8 breakpoints, 4 watchpoints\n"
    "Info : starting gdb server for stm32h7x.cpu0 on 3333\n"
    "Info : Listening on port 3333 for gdb connections\n"
    "[stm32h7x.cpu0] halted due to debug-request, current mode: Thread \n"
    "xPSR: 0x01000000 pc: 0x0801a1f8 msp: 0x20020000\n";

// The word from `at` in the script to the next blank, with Tcl's backslash escapes undone;
// `at` ends on that blank.
std::string WordAt(const std::string& script, std::size_t& at) {
    std::string word;
    for (; at < script.size() && script[at] != ' ' && script[at] != '\n'; ++at) {
        if (script[at] != '\\' || at + 1 >= script.size()) {
            word += script[at];
        } else if (script[at + 1] >= '0' && script[at + 1] <= '7') {
            word += static_cast<char>(std::stoi(script.substr(at + 1, 3), nullptr, 8));
            at += 3;
        } else {
            word += script[++at];
        }
    }
    return word;
}

// The word after `command` in the script.
std::string WordAfter(const std::string& script, std::string_view command) {
    std::size_t at = script.find(command);
    if (at == std::string::npos) return {};
    at += command.size();
    return WordAt(script, at);
}

// The image's size, or -1 when it cannot be opened.
long ImageSize(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

bool Exists(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

void HoldWhileFileNamedIn(const char* variable) {
    const char* hold = std::getenv(variable);
    for (int waited = 0; hold != nullptr && Exists(hold) && waited < 60000; waited += 20) Pause(20);
}

// A helper process in the double's group, as a program may start one: it leaves the output
// pipe alone and sleeps a minute.
void StartHelper() {
#ifndef _WIN32
    const char* record = std::getenv("OPENOCD_DOUBLE_HELPER");
    if (record == nullptr) return;
    const pid_t helper = fork();
    if (helper == 0) {
        const int none = open("/dev/null", O_WRONLY);
        dup2(none, STDOUT_FILENO);
        dup2(none, STDERR_FILENO);
        Pause(60000);
        _exit(0);
    }
    if (std::FILE* file = std::fopen(record, "wb")) {
        std::fprintf(file, "%d", static_cast<int>(helper));
        std::fclose(file);
    }
#endif
}

[[noreturn]] void Flood() {
    Print(std::string(3 * 1024, 'x') + "\n");
    std::string lines;
    while (lines.size() < 64 * 1024) lines += "Info : flood flood flood flood flood flood flood flood\n";
    for (;;) Print(lines);
}

int Stop(std::string_view phase) {
    Print(std::string(phase) + "\nshutdown command invoked\n");
    return 1;
}

// A read script: the flash file copied to the output the script names.
int Read(const std::string& output) {
    Print(kBanner);
    Print(kConnected);
    Print("** Reading Started **\n");
    const char* flash = std::getenv("OPENOCD_DOUBLE_FLASH");
    std::FILE* in = flash != nullptr ? std::fopen(flash, "rb") : nullptr;
    std::FILE* out = std::fopen(output.c_str(), "wb");
    bool copied = in != nullptr && out != nullptr;
    char buffer[4096];
    for (std::size_t got; copied && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        copied = std::fwrite(buffer, 1, got, out) == got;
    if (in != nullptr) std::fclose(in);
    if (out != nullptr && std::fclose(out) != 0) copied = false;
    if (!copied) {
        Print("Error: no flash to read (OPENOCD_DOUBLE_FLASH)\n");
        return Stop("** Reading Failed **");
    }
    Print("dumped 131072 bytes in 0.906178s (141.250 KiB/s)\n** Reading Finished **\nshutdown command invoked\n");
    return 0;
}

std::string FileBytes(const char* path) {
    std::string bytes;
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) return bytes;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

// The words of each line of the script that starts with `command`, up to `count` words.
std::vector<std::vector<std::string>> CallsOf(const std::string& script, std::string_view command, int count) {
    std::vector<std::vector<std::string>> calls;
    for (std::size_t at = script.find(command); at != std::string::npos; at = script.find(command, at)) {
        at += command.size();
        std::vector<std::string>& words = calls.emplace_back();
        for (int i = 0; i < count; ++i) {
            words.push_back(WordAt(script, at));
            if (at < script.size() && script[at] == ' ') ++at;
        }
    }
    return calls;
}

// A compare script: each piece's expected file compared with the flash file where it goes,
// and with erased bytes, then the flash's bytes there written to its read file where they
// are neither.
int Compare(const std::string& script) {
    constexpr unsigned long kFlashStart = 0x08000000;
    Print(kBanner);
    Print(kConnected);
    const std::string flash = FileBytes(std::getenv("OPENOCD_DOUBLE_FLASH"));
    const auto compares = CallsOf(script, "[quillmark_compare ", 3);  // sector, expected, erased or {}
    const auto reads = CallsOf(script, "\nquillmark_read ", 4);       // $differs, read, address, size
    std::vector<std::string> held;                                    // what each piece that differs holds
    for (std::size_t i = 0; i < compares.size() && i < reads.size(); ++i) {
        const unsigned long address = std::stoul(reads[i][2], nullptr, 16), size = std::stoul(reads[i][3]);
        std::string bytes(size, '\xFF');
        for (unsigned long at = 0; at < size; ++at)
            if (address - kFlashStart + at < flash.size()) bytes[at] = flash[address - kFlashStart + at];
        const std::string verified = "verified " + reads[i][3] + " bytes in 0.031857s (251.122 KiB/s)\n";
        const std::string sector = "** Sector " + compares[i][0];
        const bool same = bytes == FileBytes(compares[i][1].c_str()),
                   erased = compares[i][2] != "{}" && bytes == std::string(size, '\xFF');
        if (same)
            Print(verified + sector + " matches **\n");
        else if (erased)
            Print("Error: checksum mismatch\n" + verified + sector + " is erased **\n");
        else
            Print("Error: checksum mismatch\nError: checksum mismatch\n" + sector + " differs **\n");
        held.push_back(same || erased ? std::string() : bytes);
    }
    Print("** Reading Started **\n");
    const char* scenario = std::getenv("OPENOCD_DOUBLE_SCENARIO");
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].empty()) continue;
        if (scenario != nullptr && std::string_view(scenario) == "read-failure") {
            Print("Error: JTAG-DP STICKY ERROR\nError: Failed to read memory at " + reads[i][2] + "\n");
            return Stop("** Reading Failed **");
        }
        std::FILE* out = std::fopen(reads[i][1].c_str(), "wb");
        const bool written = out != nullptr && std::fwrite(held[i].data(), 1, held[i].size(), out) == held[i].size();
        if (out == nullptr || std::fclose(out) != 0 || !written) return Stop("** Reading Failed **");
        Print("dumped " + reads[i][3] + " bytes in 0.062500s (128.000 KiB/s)\n");
    }
    Print("** Reading Finished **\nshutdown command invoked\n");
    return 0;
}

constexpr std::string_view kWriteCommand = "flash write_image erase ";

int Run(const std::string& scenario, const std::string& script) {
    const std::string image = WordAfter(script, kWriteCommand);
    StartHelper();
    Print(kBanner);
    if (scenario == "no-probe") {
        Print(
            "Info : The selected transport took over low-level target control. The results might differ "
            "compared to plain JTAG/SWD\nInfo : clock speed 1800 kHz\nError: open failed\n");
        return Stop("** OpenOCD init failed **");
    }
    if (scenario == "control-characters") {  // a probe's name with terminal escapes
        Print("Error: \x1B[31mprobe \"ST\x07LINK\"\x1B[0m\tnot found\n");
        return Stop("** OpenOCD init failed **");
    }
    if (scenario == "no-target") {
        Print(
            "Info : clock speed 1800 kHz\nInfo : STLINK V2J37S7 (API v2) VID:PID 0483:3748\n"
            "Info : Target voltage: 0.003150\nError: target voltage may be too low for reliable debugging\n"
            "Error: init mode failed (unable to connect to the target)\n");
        return Stop("** OpenOCD init failed **");
    }
    Print(kConnected);
    if (scenario == "split") {
        PrintInPieces({"** Progr", "amming Started **\r", "\n", "Info : Device: STM32H7Ax/7Bx\r\n** Programming Fin",
                       "ished **\r\n** Verify Started **\r\n** Verified", " OK **\r\n** Resetting Target **\r",
                       "\nshutdown command invoked\r\n"});
        return 0;
    }
    HoldWhileFileNamedIn("OPENOCD_DOUBLE_HOLD_CONNECTED");
    Print("** Programming Started **\nInfo : Device: STM32H7Ax/7Bx\nInfo : flash size probed value 128k\n");
    HoldWhileFileNamedIn("OPENOCD_DOUBLE_HOLD");
    if (scenario == "flood") Flood();
    if (scenario == "hang") {
        if (const char* hung = std::getenv("OPENOCD_DOUBLE_HUNG"))
            if (std::FILE* file = std::fopen(hung, "wb")) std::fclose(file);
        Pause(600000);
        return 0;
    }
#ifndef _WIN32
    if (scenario == "signal") std::raise(SIGKILL);
#endif
    const long size = ImageSize(image);
    if (size < 0) {
        Print("Error: couldn't open " + image + "\n");
        return Stop("** Programming Failed **");
    }
    if (scenario == "write-failure") {
        Print("Error: stm32x device protected\nError: failed erasing sectors 0 to 0\nError: flash_erase returned -4\n");
        return Stop("** Programming Failed **");
    }
    // The upload script tells of each part it has written.
    for (std::size_t at = script.find(kWriteCommand); at != std::string::npos; at = script.find(kWriteCommand, at + 1))
        Print("** Part Written **\n");
    Print("** Programming Finished **\n** Verify Started **\n");
    if (scenario == "verify-failure") {
        Print(
            "Error: checksum mismatch - attempting binary compare\n"
            "diff 0 address 0x08000004. Was 0xff instead of 0x01\n");
        return Stop("** Verify Failed **");
    }
    Print("verified " + std::to_string(size) +
          " bytes in 0.213461s (599.640 KiB/s)\n"
          "** Verified OK **\n** Resetting Target **\nshutdown command invoked\n");
    return 0;
}

}  // namespace

constexpr std::string_view kHelp = R"(Usage: openocd [ARGUMENTS...] UPLOAD_SCRIPT

A test double of OpenOCD 0.12 with an ST-LINK, for the tests of quillmark-cli's upload
through OpenOCD. It takes any arguments, prints to standard error what OpenOCD prints for
an upload along a scenario, and reads the image named in the last argument's
"flash write_image erase" command.

  OPENOCD_DOUBLE_SCENARIO  success (the default), split, verify-failure, write-failure,
                           no-probe, no-target, hang, signal or flood; read-failure for
                           a compare script
  OPENOCD_DOUBLE_LOG       a file that receives the arguments, each ended by a zero byte
  OPENOCD_DOUBLE_HOLD      a file: while it exists the write is held half-way
  OPENOCD_DOUBLE_HOLD_CONNECTED  the same, held before the write starts
  OPENOCD_DOUBLE_HUNG      a file made once the "hang" scenario has printed and hangs
  OPENOCD_DOUBLE_HELPER    a file that receives the process id of a sleeping helper
  OPENOCD_DOUBLE_FLASH     a file that a read script ("dump_image") reads as the flash,
                           and a compare script compares with as the flash from 08000000
)";

int main(int argc, char** argv) {
    if (HelpRequested(argc, argv)) return ShowHelp(kHelp);
    std::string script;
    if (const char* logPath = std::getenv("OPENOCD_DOUBLE_LOG")) {
        if (std::FILE* log = std::fopen(logPath, "wb")) {
            for (int i = 1; i < argc; ++i) std::fwrite(argv[i], 1, std::string_view(argv[i]).size() + 1, log);
            std::fclose(log);
        }
    }
    if (argc > 1) script = argv[argc - 1];
    if (script.find("[quillmark_compare ") != std::string::npos) return Compare(script);
    if (const std::string output = WordAfter(script, "dump_image "); !output.empty()) return Read(output);
    const char* scenario = std::getenv("OPENOCD_DOUBLE_SCENARIO");
    return Run(scenario != nullptr ? scenario : "success", script);
}
