#include "UploadAdvice.h"

#include <array>
#include <string_view>

#include "Platform.h"

namespace quillmark {
namespace {

struct AdviceRule {
    std::string_view Start;  // how the failure's message begins
    std::string Advice;
};

// The binding's and the connection's failures, by the message's first words.
const std::array kRules = {
    AdviceRule{"LoadLibrary failed",
               "name the folder of a 64-bit STM32CubeProgrammer installation, the one that holds bin/ and lib/; "
               "if it is that folder, install STM32CubeProgrammer again; without it, \"quillmark-cli upload "
               "--programmer openocd\" uploads through OpenOCD"},
    AdviceRule{"ST-LINK adapter not found",
               std::string("check the probe's USB cable; ") + platform::kProbeAccessAdvice +
                   "; close other programs that may hold the probe (STM32CubeProgrammer, OpenOCD, a debugger)"},
    AdviceRule{"ConnectStLink failed",
               "check the wires to the device's debug pads (SWDIO, SWCLK, GND, and NRST for the hardware reset "
               "mode) and that the device is powered; try another reset mode; a read-protected device refuses "
               "the connection"},
    AdviceRule{"DownloadFile failed",
               "the flash may now hold a partly written image: keep the device powered and the probe connected and "
               "upload again"},
    AdviceRule{"the programmer library crashed",
               "keep the device powered and the probe connected and upload again; if the library crashes again, "
               "install STM32CubeProgrammer again"},
    AdviceRule{"Reset failed",
               "the device did not restart: power it off and on; the hardware reset mode needs the NRST wire"},
};

// "<method> missing": the library has no entry point of that name.
constexpr std::string_view kMissingEnd = " missing";
constexpr std::string_view kMissingAdvice =
    "this STM32CubeProgrammer's library lacks a function the upload needs: install a current STM32CubeProgrammer";

constexpr std::string_view kAdviceLine = "\nAdvice: ";

// The failure a message tells of last: what follows its last advice line.
std::string_view LastFailure(std::string_view message) {
    const std::size_t advice = message.rfind(kAdviceLine);
    if (advice == std::string_view::npos) return message;
    const std::size_t next = message.find('\n', advice + 1);
    return next == std::string_view::npos ? std::string_view() : message.substr(next + 1);
}

}  // namespace

std::string UploadAdvice(const std::string& message) {
    const std::string_view failure = LastFailure(message);
    for (const AdviceRule& rule : kRules)
        if (failure.starts_with(rule.Start)) return rule.Advice;
    if (failure.ends_with(kMissingEnd) && failure.find(' ') == failure.size() - kMissingEnd.size())
        return std::string(kMissingAdvice);
    return {};
}

std::string WithUploadAdvice(const std::string& message) {
    const std::string advice = UploadAdvice(message);
    return advice.empty() ? message : message + std::string(kAdviceLine) + advice;
}

}  // namespace quillmark
