#include "OpenOcdCommand.h"

#include <algorithm>
#include <cstdio>

#include "Common.h"
#include "OpenOcdOutput.h"

#include "Paths.h"
#include "Platform.h"

namespace quillmark {
namespace {

constexpr std::string_view kTclSyntax = " \t{}[]$\\\";";

// SWD by its name for the adapter's driver, as OpenOCD's manual gives them, selected only
// where nothing is chosen yet and the adapter offers it: a one-transport adapter (JTAG-only
// ones such as remote_bitbang) and an interface file that selected one keep theirs. The
// refused selection would log an error, so the log is silent around it; the empty `list`
// keeps OpenOCD from echoing a result.
constexpr std::string_view kSelectSwd =
    "switch [adapter name] {hla {set quillmark_swd hla_swd} st-link {set quillmark_swd dapdirect_swd} "
    "default {set quillmark_swd swd}}; set quillmark_level [lindex [debug_level] 1]; debug_level -3; "
    "catch {transport select $quillmark_swd}; debug_level $quillmark_level; unset quillmark_swd quillmark_level; "
    "list";

// The start of every run: init and a reset that halts the core, each with its failure
// line, then the read protection level in the option bytes (OPTSR_CUR bits 15:8, 0xAA for
// none): a protected device refuses reads and writes of its flash, and lowering the level
// would erase it, which the tool never does.
constexpr std::string_view kConnectScript =
    "proc quillmark_stop {phase} {echo $phase; shutdown error}\n"
    "if {[catch {init}]} {quillmark_stop \"** OpenOCD init failed **\"}\n"
    "if {[catch {reset init}]} {quillmark_stop \"** Unable to reset target **\"}\n"
    "if {![catch {read_memory 0x5200201C 32 1} quillmark_optsr] && (($quillmark_optsr >> 8) & 0xFF) != 0xAA} "
    "{quillmark_stop \"** Device Read-Protected **\"}\n";

// OpenOCD's `program` steps with its phase lines: each part written with the erase of the
// sectors it covers, then the whole image verified; `IMAGE` stands for the image's quoted
// path and `ADDRESS` for where it starts.
constexpr std::string_view kProgrammingStarted = "echo \"** Programming Started **\"\n";
constexpr std::string_view kVerifySteps =
    "echo \"** Programming Finished **\"\n"
    "echo \"** Verify Started **\"\n"
    "if {[catch {verify_image IMAGE ADDRESS bin}]} {quillmark_stop \"** Verify Failed **\"}\n"
    "echo \"** Verified OK **\"\n"
    "echo \"** Resetting Target **\"\n"
    "reset run\n"
    "shutdown";

// Reading SIZE bytes from FROM into the file OUTPUT, then a reset that lets the device run.
constexpr std::string_view kDumpSteps =
    "echo \"** Reading Started **\"\n"
    "if {[catch {dump_image OUTPUT FROM SIZE}]} {quillmark_stop \"** Reading Failed **\"}\n";
constexpr std::string_view kReadingFinished =
    "echo \"** Reading Finished **\"\n"
    "reset run\n"
    "shutdown";

// Each piece is compared first by CRC-32 with the file of its expected bytes and, when it
// differs and has one, with a file of erased bytes (its result kept as a 0 or 1), then
// those that hold neither are read, each into its own file. verify_image_checksum fails on a mismatch
// without reading the flash back; any other failure of it counts as a mismatch too, so the
// piece is read.
constexpr std::string_view kCompareProcedures =
    "proc quillmark_compare {sector expected erased address} {\n"
    "  if {![catch {verify_image_checksum $expected $address bin}]} {echo \"** Sector $sector matches **\"; return 0}\n"
    "  if {$erased ne {} && ![catch {verify_image_checksum $erased $address bin}]} "
    "{echo \"** Sector $sector is erased **\"; return 0}\n"
    "  echo \"** Sector $sector differs **\"\n"
    "  return 1\n"
    "}\n"
    "proc quillmark_read {differs read address size} {\n"
    "  if {$differs && [catch {dump_image $read $address $size}]} {quillmark_stop \"** Reading Failed **\"}\n"
    "}\n";

constexpr std::string_view kTargetConfiguration = "target/stm32h7x.cfg";

// OpenOCD takes this part (flash size register 128) for one bank of 128 KB. Bank 1 goes on
// to 0803FFFF: a second flash bank of its own size, declared before init, lets OpenOCD's
// driver write there.
constexpr std::uint32_t kReportedBank1End = 0x08020000, kBank1End = 0x08040000;
constexpr std::string_view kWholeBank1 =
    "flash bank quillmark.bank1 stm32h7x 0x08000000 0x40000 0 0 [target current]\n";

// Bank 2, which OpenOCD does not see on this part at all, through its own controller
// registers (KEYR 0x52002104, CR 0x5200210C, SR 0x52002110, CCR 0x52002114): the file is
// staged in AXI SRAM (the core is halted), the bank unlocked, the sectors the file covers
// erased, each 128-bit flash word written and waited for, and the bank locked again. A
// wait ends when QW and BSY are clear; an error flag locks the bank and fails the write.
constexpr std::uint32_t kBank2 = 0x08100000;
constexpr std::string_view kBank2Procedures =
    "proc quillmark_bank2_wait {} {\n"
    "  for {set i 0} {([set sr [read_memory 0x52002110 32 1]] & 0x5) != 0} {incr i} "
    "{if {$i > 100000} {write_memory 0x5200210C 32 0x1; error \"flash busy\"}}\n"
    "  if {$sr & 0x07EE0000} {write_memory 0x5200210C 32 0x1; error [format \"flash status 0x%08X\" $sr]}\n"
    "}\n"
    "proc quillmark_write_bank2 {path address size} {\n"
    "  set staging 0x24000000\n"
    "  write_memory [expr {$staging + ($size & ~15)}] 32 {0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF}\n"
    "  load_image $path $staging bin\n"
    "  write_memory 0x52002104 32 0x45670123\n"
    "  write_memory 0x52002104 32 0xCDEF89AB\n"
    "  write_memory 0x52002114 32 0x07EF0000\n"
    "  for {set sector [expr {($address - 0x08100000) / 0x2000}]} "
    "{0x08100000 + $sector * 0x2000 < $address + $size} {incr sector} {\n"
    "    write_memory 0x5200210C 32 [expr {0x4 | ($sector << 6)}]\n"
    "    write_memory 0x5200210C 32 [expr {0x24 | ($sector << 6)}]\n"
    "    quillmark_bank2_wait\n"
    "  }\n"
    "  write_memory 0x5200210C 32 0x2\n"
    "  for {set at 0} {$at < $size} {incr at 16} {\n"
    "    write_memory [expr {$address + $at}] 32 [read_memory [expr {$staging + $at}] 32 4]\n"
    "    quillmark_bank2_wait\n"
    "  }\n"
    "  write_memory 0x5200210C 32 0x1\n"
    "}\n";

std::string SourceCommand(const std::string& configuration) { return "source [find " + TclQuoted(configuration) + "]"; }

// The text with each placeholder word replaced by its text, in one pass over the text, so
// that a replacement (a path, say) is never searched for the other words.
std::string Substituted(std::string_view text, const std::vector<std::pair<std::string, std::string>>& words) {
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        const auto word =
            std::ranges::find_if(words, [&](const auto& entry) { return text.substr(at).starts_with(entry.first); });
        if (word == words.end()) {
            result += text[at++];
        } else {
            result += word->second;
            at += word->first.size();
        }
    }
    return result;
}

// The connection followed by the steps with each placeholder word replaced by its text.
std::string Script(std::string_view steps, const std::vector<std::pair<std::string, std::string>>& words) {
    return std::string(kConnectScript) + Substituted(steps, words);
}

// Made absolute first, because `find` would look for a relative name in OpenOCD's own search
// directories.
std::string PathForOpenOcd(const std::string& path) {
    return platform::PathForAnsiProgram(platform::AbsolutePath(path));
}

}  // namespace

std::string TclQuoted(std::string_view text) {
    std::string quoted;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Octal takes at most three digits, so a digit after it stays a digit.
            char escape[5];
            // A newline (0x0A) becomes \012; those four characters and the terminating NUL just
            // fill the buffer.
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            quoted += escape;
            continue;
        }
        if (kTclSyntax.find(c) != std::string_view::npos) quoted += '\\';
        quoted += c;
    }
    return quoted;
}

bool IsInterfaceFile(std::string_view choice) {
    for (const char c : choice)
        if (IsPathDelimiter(c)) return true;
    return choice.ends_with(".cfg");
}

namespace {

std::vector<std::string> ArgumentsWithScript(std::string_view interfaceChoice, const std::string& script) {
    const std::string interfaceConfiguration = IsInterfaceFile(interfaceChoice)
                                                   ? PathForOpenOcd(std::string(interfaceChoice))
                                                   : "interface/" + std::string(interfaceChoice) + ".cfg";
    return {"-c", SourceCommand(interfaceConfiguration),
            "-c", std::string(kSelectSwd),
            "-c", SourceCommand(std::string(kTargetConfiguration)),
            "-c", script};
}

std::string HexWord(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The command that erases and writes one part: OpenOCD's flash driver in bank 1, our
// procedure in bank 2.
std::string WriteCommand(const OpenOcdWrite& write) {
    const std::string path = TclQuoted(PathForOpenOcd(write.Path));
    if (write.Address >= kBank2)
        return "quillmark_write_bank2 " + path + " " + HexWord(write.Address) + " " +
               std::to_string(GetFileSize(write.Path));
    return "flash write_image erase " + path + " " + HexWord(write.Address) + " bin";
}

}  // namespace

std::vector<std::string> OpenOcdArguments(std::string_view interfaceChoice, const std::string& imagePath,
                                          const std::vector<OpenOcdWrite>& writes, std::uint32_t imageAddress) {
    std::string declarations;
    if (std::ranges::any_of(writes, [](const OpenOcdWrite& write) {
            return write.Address >= kReportedBank1End && write.Address < kBank1End;
        }))
        declarations += kWholeBank1;
    if (std::ranges::any_of(writes, [](const OpenOcdWrite& write) { return write.Address >= kBank2; }))
        declarations += kBank2Procedures;
    // The parts' paths go in as they are built, so that no path is searched for placeholders.
    std::string steps(kProgrammingStarted);
    for (const OpenOcdWrite& write : writes)
        steps += "if {[catch {" + WriteCommand(write) + "}]} {quillmark_stop \"** Programming Failed **\"}\necho \"" +
                 std::string(kOpenOcdPartWritten) + "\"\n";
    steps += Substituted(kVerifySteps,
                         {{"ADDRESS", HexWord(imageAddress)}, {"IMAGE", TclQuoted(PathForOpenOcd(imagePath))}});
    return ArgumentsWithScript(interfaceChoice, declarations + std::string(kConnectScript) + steps);
}

std::vector<std::string> OpenOcdArguments(std::string_view interfaceChoice, const std::string& imagePath) {
    return OpenOcdArguments(interfaceChoice, imagePath, {{imagePath, 0x08000000}}, 0x08000000);
}

std::vector<std::string> OpenOcdCompareArguments(std::string_view interfaceChoice,
                                                 const std::vector<OpenOcdSectorCompare>& sectors) {
    std::string compares, reads;
    for (std::size_t sector = 0; sector < sectors.size(); ++sector) {
        const OpenOcdSectorCompare& piece = sectors[sector];
        const std::string number = std::to_string(sector), address = HexWord(piece.address);
        compares += "set quillmark_differs_" + number + " [quillmark_compare " + number + " " +
                    TclQuoted(PathForOpenOcd(piece.expectedPath)) + " " +
                    (piece.erasedPath.empty() ? "{}" : TclQuoted(PathForOpenOcd(piece.erasedPath))) + " " + address +
                    "]\n";
        reads += "quillmark_read $quillmark_differs_" + number + " " + TclQuoted(PathForOpenOcd(piece.readPath)) + " " +
                 address + " " + std::to_string(piece.size) + "\n";
    }
    return ArgumentsWithScript(interfaceChoice, std::string(kConnectScript) + std::string(kCompareProcedures) +
                                                    compares + "echo \"** Reading Started **\"\n" + reads +
                                                    std::string(kReadingFinished));
}

std::vector<std::string> OpenOcdDumpArguments(std::string_view interfaceChoice, const std::string& outputPath,
                                              std::uint32_t from, std::uint32_t size) {
    const std::string steps = std::string(kDumpSteps) + std::string(kReadingFinished);
    return ArgumentsWithScript(interfaceChoice, Script(steps, {{"OUTPUT", TclQuoted(PathForOpenOcd(outputPath))},
                                                               {"FROM", HexWord(from)},
                                                               {"SIZE", std::to_string(size)}}));
}

}  // namespace quillmark
