#include "OpenOcdCommand.h"

#include <cstdio>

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

// OpenOCD's `program` steps with its phase lines; `IMAGE` stands for the quoted path.
// Before the write, the read protection level in the option bytes (OPTSR_CUR bits 15:8,
// 0xAA for none): a protected device refuses the write, and lowering the level would
// erase it, which the upload never does.
constexpr std::string_view kUploadScript =
    "proc quillmark_stop {phase} {echo $phase; shutdown error}\n"
    "if {[catch {init}]} {quillmark_stop \"** OpenOCD init failed **\"}\n"
    "if {[catch {reset init}]} {quillmark_stop \"** Unable to reset target **\"}\n"
    "if {![catch {read_memory 0x5200201C 32 1} quillmark_optsr] && (($quillmark_optsr >> 8) & 0xFF) != 0xAA} "
    "{quillmark_stop \"** Device Read-Protected **\"}\n"
    "echo \"** Programming Started **\"\n"
    "if {[catch {flash write_image erase IMAGE 0x08000000 bin}]} {quillmark_stop \"** Programming Failed **\"}\n"
    "echo \"** Programming Finished **\"\n"
    "echo \"** Verify Started **\"\n"
    "if {[catch {verify_image IMAGE 0x08000000 bin}]} {quillmark_stop \"** Verify Failed **\"}\n"
    "echo \"** Verified OK **\"\n"
    "echo \"** Resetting Target **\"\n"
    "reset run\n"
    "shutdown";

constexpr std::string_view kTargetConfiguration = "target/stm32h7x.cfg";

std::string SourceCommand(const std::string& configuration) {
    return "source [find " + TclQuoted(configuration) + "]";
}

std::string UploadScript(const std::string& quotedImage) {
    std::string script(kUploadScript);
    for (std::size_t at = script.find("IMAGE"); at != std::string::npos; at = script.find("IMAGE", at))
        script.replace(at, 5, quotedImage), at += quotedImage.size();
    return script;
}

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
        if (platform::IsPathDelimiter(c)) return true;
    return choice.ends_with(".cfg");
}

std::vector<std::string> OpenOcdArguments(std::string_view interfaceChoice, const std::string& imagePath) {
    const std::string interfaceConfiguration =
        IsInterfaceFile(interfaceChoice) ? PathForOpenOcd(std::string(interfaceChoice))
                                         : "interface/" + std::string(interfaceChoice) + ".cfg";
    return {"-c", SourceCommand(interfaceConfiguration),
            "-c", std::string(kSelectSwd),
            "-c", SourceCommand(std::string(kTargetConfiguration)),
            "-c", UploadScript(TclQuoted(PathForOpenOcd(imagePath)))};
}

}  // namespace quillmark
