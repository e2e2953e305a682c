// quillmark-cli preview IMAGE [--extflash FILE] [--keys SCRIPT] [--screenshot OUT.png] [--steps DIR]
#include <cctype>
#include <filesystem>
#include <optional>

#include "AtomicFile.h"
#include "CliCommand.h"
#include "CommandLine.h"
#include "Device.h"
#include "Error.h"
#include "ImageInspector.h"
#include "KeyScript.h"
#include "ModelExternalFlash.h"
#include "Screen.h"

namespace quillmark::cli {
namespace {

std::string Describe(sim::KeyScriptPlayer::Outcome outcome) {
    switch (outcome) {
        case sim::KeyScriptPlayer::Outcome::MenuShown: return "the menu is open";
        case sim::KeyScriptPlayer::Outcome::StockFirmware: return "the stock firmware runs without the menu";
        case sim::KeyScriptPlayer::Outcome::ProgramStarted: return "the menu started a program; the preview ends here";
    }
    return {};
}

// "03-select-right-20.png" for step 3 "select+right:20".
std::string StepFileName(std::size_t number, const std::string& step) {
    std::string name = (number < 10 ? "0" : "") + std::to_string(number) + "-";
    for (const char c : step) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return name + ".png";
}

void WritePicture(const std::string& path, const sim::RgbImage& picture) {
    WriteFileAtomicallyOrInPlace(path, sim::EncodePng(picture));
}

struct PicturePath {
    const char* Option;
    std::string Path;
};

// The pictures the run will write: after each step in the steps folder, then the screenshot.
std::vector<PicturePath> PicturePaths(const std::vector<sim::KeyStep>& steps,
                                      const std::optional<std::string>& stepsFolder,
                                      const std::optional<std::string>& screenshot) {
    std::vector<PicturePath> pictures;
    if (stepsFolder)
        for (std::size_t i = 0; i < steps.size(); ++i)
            pictures.push_back({"--steps", (std::filesystem::path(*stepsFolder) / StepFileName(i + 1, steps[i].text)).string()});
    if (screenshot) pictures.push_back({"--screenshot", *screenshot});
    return pictures;
}

// A picture written over IMAGE or the external flash file would destroy what the user
// previews: the problem, or empty.
std::string PictureOverInput(const std::vector<PicturePath>& pictures, const std::vector<PicturePath>& inputs) {
    for (const PicturePath& picture : pictures)
        for (const PicturePath& input : inputs)
            if (NamesTheSameFile(picture.Path, input.Path))
                return std::string(picture.Option) + " would write the picture " + picture.Path + " over " +
                       input.Option + " " + input.Path;
    return {};
}

void CreateFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) throw Error("Cannot create folder \"" + path + "\". " + error.message());
}

int RunPreview(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine = ParseCommandLine(arguments, {"extflash", "keys", "screenshot", "steps"});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (commandLine.Positionals.size() != 1) return ReportUsageError(self, "expects one IMAGE", context);
    const auto option = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = commandLine.Options.find(name);
        return found != commandLine.Options.end() ? std::optional(found->second) : std::nullopt;
    };
    std::vector<sim::KeyStep> steps;
    try {
        steps = sim::ParseKeyScript(option("keys").value_or("combo"));
    } catch (const sim::KeyScriptError& error) {
        return ReportUsageError(self, error.what(), context);
    }

    const std::string& path = commandLine.Positionals[0];
    std::vector<PicturePath> inputs = {{"IMAGE", path}};
    if (option("extflash")) inputs.push_back({"--extflash", *option("extflash")});
    const auto pictures = PicturePaths(steps, option("steps"), option("screenshot"));
    if (const std::string problem = PictureOverInput(pictures, inputs); !problem.empty())
        return ReportUsageError(self, problem, context);

    const std::vector<std::uint8_t> image = ReadWholeFile(path);
    if (ClassifyImage(image) != ImageKind::Patched)
        throw Error("\"" + path + "\" is not a patched image; the preview needs the output of \"patch\".");
    sim::Device device;
    device.LoadInternalFlash(image);
    AttachExternalFlash(device, option("extflash") ? ReadWholeFile(*option("extflash")) : std::vector<std::uint8_t>{});
    if (option("steps")) CreateFolder(*option("steps"));

    sim::KeyScriptPlayer player(device);
    player.StartStockFirmware();
    sim::RgbImage picture = sim::Screen(device).Rgb();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        sim::KeyScriptPlayer::Outcome outcome;
        try {
            outcome = player.Play(steps[i]);
        } catch (const sim::KeyScriptError& error) {
            context.Out.flush();
            return ReportUsageError(self, sim::KeyScriptProblem(i + 1, steps[i].text, error.what()), context);
        }
        context.Out << "step " << i + 1 << " \"" << steps[i].text << "\": " << Describe(outcome) << '\n';
        if (outcome == sim::KeyScriptPlayer::Outcome::ProgramStarted) break;  // the display is the program's now
        picture = sim::Screen(device).Rgb();
        if (option("steps")) {
            const std::string& stepPath = pictures[i].Path;
            WritePicture(stepPath, picture);
            context.Out << "wrote " << stepPath << '\n';
        }
    }
    if (option("screenshot")) {
        WritePicture(*option("screenshot"), picture);
        context.Out << "wrote " << *option("screenshot") << '\n';
    } else if (!option("steps")) {
        context.Out << "saved no picture: give --screenshot OUT.png or --steps DIR\n";
    }
    return kExitSuccess;
}

}  // namespace

extern const CliCommand PreviewCommand{
    "preview",
    "Show the homebrew menu of a patched image in the device model",
    R"(Usage: quillmark-cli preview IMAGE [--extflash FILE] [--keys SCRIPT]
                             [--screenshot OUT.png] [--steps DIR]

Runs the patched IMAGE in a model of the device: the stock firmware starts, the
keys of SCRIPT are pressed, and the screen is saved as a PNG picture.

  --extflash FILE       the external flash contents from 90000000 (erased when
                        left out); the chip is the smallest of 1 to 64 MB
                        that holds FILE
  --keys SCRIPT         steps separated by commas (default: combo):
                          combo          press and release the menu's button
                                         combination: opens the menu
                          BUTTON         press and release a button: up,
                                         down, left, right, select, back,
                                         refresh, pa0, pc1, pc5
                          BUTTON+BUTTON  press buttons together
                          BUTTON:N       hold for N polls of 10 ms, then
                                         release
                          wait[:N]       N polls without a button (default
                                         100)
  --screenshot OUT.png  the screen after the last step
  --steps DIR           the screen after each step, as DIR/01-combo.png ...

A picture is never written over IMAGE or the --extflash file: a --screenshot or
step picture that names one of them is a wrong command line.

Each step is reported on standard output, and each picture saved; without
--screenshot and --steps no picture is saved. A step that starts a program ends
the preview; the pictures then show the menu before the start. On failure the
message goes to standard error and the exit status is 1; a wrong command line or
key script gives status 2.
)",
    RunPreview,
};

}  // namespace quillmark::cli
