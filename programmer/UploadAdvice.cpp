#include "UploadAdvice.h"

#include "Platform.h"
#include "ProgrammerPlatform.h"

namespace quillmark {

std::string UploadAdvice(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Plain:
            return {};
        case ErrorKind::NameTheInstallation:
            return "name the folder of a 64-bit STM32CubeProgrammer installation, the one that holds bin/ and lib/; "
                   "if it is that folder, install STM32CubeProgrammer again; without it, \"quillmark-cli upload "
                   "--programmer openocd\" uploads through OpenOCD";
        case ErrorKind::UpdateTheInstallation:
            return "this STM32CubeProgrammer's library lacks a function the upload needs: install a current "
                   "STM32CubeProgrammer";
        case ErrorKind::CheckTheProbe:
            return std::string("check the probe's USB cable; ") + platform::kProbeAccessAdvice +
                   "; close other programs that may hold the probe (STM32CubeProgrammer, OpenOCD, a debugger)";
        case ErrorKind::CheckTheWiring:
            return "check the wires to the device's debug pads (SWDIO, SWCLK, GND, and NRST for the hardware reset "
                   "mode) and that the device is powered; try another reset mode; a read-protected device refuses "
                   "the connection";
        case ErrorKind::UploadAgain:
            return "the flash may now hold a partly written image: keep the device powered and the probe connected "
                   "and upload again";
        case ErrorKind::UploadAgainOrReinstall:
            return "keep the device powered and the probe connected and upload again; if the library crashes again, "
                   "install STM32CubeProgrammer again";
        case ErrorKind::RestartTheDevice:
            return "the device did not restart: power it off and on; the hardware reset mode needs the NRST wire";
    }
    return {};
}

std::string WithUploadAdvice(const Error& error) {
    const std::string advice = UploadAdvice(error.Kind());
    return advice.empty() ? std::string(error.what()) : std::string(error.what()) + "\nAdvice: " + advice;
}

}  // namespace quillmark
