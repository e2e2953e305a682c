// quillmark-cli preview IMAGE [--extflash FILE] [--area ADDRESS=FILE]... [--keys SCRIPT] [--run N]
//                       [--screenshot OUT.png] [--steps DIR]
#include <cctype>
#include <filesystem>
#include <optional>

#include "AtomicFile.h"
#include "CliCommand.h"
#include "CommandLine.h"
#include "Device.h"
#include "DeviceMemoryMap.h"
#include "Error.h"
#include "FieldParsers.h"
#include "HexText.h"
#include "ImageInspector.h"
#include "KeyScript.h"
#include "ModelExternalFlash.h"
#include "Screen.h"
#include "StockImage.h"

namespace quillmark::cli {
namespace {

std::string Describe(sim::KeyScriptPlayer::Outcome outcome) {
    switch (outcome) {
        case sim::KeyScriptPlayer::Outcome::MenuShown:
            return "the menu is open";
        case sim::KeyScriptPlayer::Outcome::StockFirmware:
            return "the stock firmware runs without the menu";
        case sim::KeyScriptPlayer::Outcome::ProgramStarted:
            return "the menu started a program; the preview ends here";
    }
    return {};
}

// "03-select-right-20.png" for step 3 "select+right:20".
std::string StepFileName(std::size_t number, const std::string& step) {
    // Two digits keep the files of up to 99 steps in order when sorted by name; step 100 starts
    // with 100-.
    std::string name = (number < 10 ? "0" : "") + std::to_string(number) + "-";
    // The cast matters because isalnum is undefined for most negative values, which a signed char
    // can hold. Path separators turn into dashes too, so the result stays one file name.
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
            pictures.push_back(
                {"--steps", (std::filesystem::path(*stepsFolder) / StepFileName(i + 1, steps[i].text)).string()});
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

// Where the device holds the patched image; an area never lies there.
constexpr std::uint32_t kImageAreaEnd = contract::kFlashBank1.First + contract::kStockImageLength;
constexpr std::uint32_t kExternalFlashBase = contract::kMappedFlashBase;
constexpr std::uint32_t kLargestExternalFlash = contract::kLargestFlashChip;

// A file the device holds at an address: "ADDRESS=FILE" of --area.
struct PlacedFile {
    std::uint32_t Address;
    std::string Path;
    std::vector<std::uint8_t> Bytes;
};

std::uint32_t ParsePlacedAddress(const std::string& argument, std::string& path) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) throw Error("--area \"" + argument + "\" is not ADDRESS=FILE");
    path = argument.substr(equals + 1);
    const std::uint32_t address = ParseFileSystemAddr(argument.substr(0, equals));
    if (address < kImageAreaEnd)
        throw Error("--area at " + Hex8(address) + " lies in the image area (08000000-0801FFFF), which IMAGE fills");
    return address;
}

// The window that holds `address`: [first, first + size).
std::pair<std::uint64_t, std::uint64_t> WindowOf(std::uint32_t address) {
    if (address >= kExternalFlashBase) return {kExternalFlashBase, kLargestExternalFlash};
    const contract::AddressWindow bank =
        contract::kFlashBank2.Contains(address) ? contract::kFlashBank2 : contract::kFlashBank1;
    return {bank.First, bank.Size()};
}

// Every file fits its window and none overlaps another.
void CheckPlacement(const std::vector<PlacedFile>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        const PlacedFile& file = files[i];
        const auto [first, size] = WindowOf(file.Address);
        if (file.Address + std::uint64_t{file.Bytes.size()} > first + size)
            throw Error("--area " + Hex8(file.Address) + "=" + file.Path + " of " + std::to_string(file.Bytes.size()) +
                        " bytes runs past the end of its flash (" + Hex8(static_cast<std::uint32_t>(first + size - 1)) +
                        ")");
        for (std::size_t j = 0; j < i; ++j) {
            const PlacedFile& other = files[j];
            if (file.Address < other.Address + std::uint64_t{other.Bytes.size()} &&
                other.Address < file.Address + std::uint64_t{file.Bytes.size()})
                throw Error("--area " + Hex8(file.Address) + "=" + file.Path + " overlaps --area " +
                            Hex8(other.Address) + "=" + other.Path);
        }
    }
}

// The external flash contents with the files placed in it, erased between them.
std::vector<std::uint8_t> WithExternalFiles(std::vector<std::uint8_t> contents, const std::vector<PlacedFile>& files) {
    for (const PlacedFile& file : files) {
        if (file.Address < kExternalFlashBase) continue;
        const std::size_t at = file.Address - kExternalFlashBase;
        if (contents.size() < at + file.Bytes.size()) contents.resize(at + file.Bytes.size(), 0xFF);
        std::copy(file.Bytes.begin(), file.Bytes.end(), contents.begin() + at);
    }
    return contents;
}

// Runs a program the menu started, from its reset, for `polls` polls of 10 ms of model
// time.
void RunStartedProgram(sim::Device& device, unsigned polls) {
    constexpr std::uint64_t kPollNs = 10'000'000;
    constexpr std::uint64_t kSliceInstructions = 280'000;  // 1 ms at the core clock
    device.ClearStopAddresses();
    const std::uint64_t end = device.Clock().NowNs() + polls * kPollNs;
    while (device.Clock().NowNs() < end)
        if (device.RunForDebugger(kSliceInstructions)) break;  // a BKPT: the program stopped itself
}

unsigned ParseRunPolls(const std::string& text) {
    constexpr unsigned kMostPolls = 6000;  // a minute of the device's time
    unsigned polls = 0;
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
        (polls = static_cast<unsigned>(std::stoul(text))) < 1 || polls > kMostPolls)
        throw Error("--run \"" + text + "\" is not a number of polls from 1 to 6000");
    return polls;
}

void CreateFolder(const std::string& path) {
    std::error_code error;
    // An existing folder sets no error, so a second run can use the same one.
    std::filesystem::create_directories(path, error);
    if (error) throw Error("Cannot create folder \"" + path + "\". " + error.message());
}

int RunPreview(const CliCommand& self, const std::vector<std::string>& arguments, CliContext& context) {
    const CommandLine commandLine =
        ParseCommandLine(arguments, {"extflash", "keys", "run", "screenshot", "steps"}, {}, {"area"});
    if (commandLine.HelpRequested) return ShowHelp(self, context);
    if (!commandLine.Problem.empty()) return ReportUsageError(self, commandLine.Problem, context);
    if (commandLine.Positionals.size() != 1) return ReportUsageError(self, "expects one IMAGE", context);
    const auto option = [&](const std::string& name) { return GivenValue(commandLine, name); };
    std::vector<sim::KeyStep> steps;
    try {
        steps = sim::ParseKeyScript(option("keys").value_or("combo"));
    } catch (const sim::KeyScriptError& error) {
        return ReportUsageError(self, error.what(), context);
    }

    std::vector<PlacedFile> areas;
    std::optional<unsigned> runPolls;
    try {
        if (commandLine.Repeated.count("area"))
            for (const std::string& argument : commandLine.Repeated.at("area")) {
                PlacedFile file;
                file.Address = ParsePlacedAddress(argument, file.Path);
                areas.push_back(std::move(file));
            }
        if (option("run")) runPolls = ParseRunPolls(*option("run"));
    } catch (const Error& error) {
        return ReportUsageError(self, error.what(), context);
    }

    const std::string& path = commandLine.Positionals[0];
    std::vector<PicturePath> inputs = {{"IMAGE", path}};
    if (option("extflash")) inputs.push_back({"--extflash", *option("extflash")});
    for (const PlacedFile& area : areas) inputs.push_back({"--area", area.Path});
    const auto pictures = PicturePaths(steps, option("steps"), option("screenshot"));
    if (const std::string problem = PictureOverInput(pictures, inputs); !problem.empty())
        return ReportUsageError(self, problem, context);

    const std::vector<std::uint8_t> image = ReadWholeFile(path);
    if (ClassifyImage(image) != ImageKind::Patched)
        throw Error("\"" + path + "\" is not a patched image; the preview needs the output of \"patch\".");
    for (PlacedFile& area : areas) area.Bytes = ReadWholeFile(area.Path);
    CheckPlacement(areas);
    sim::Device device;
    device.LoadInternalFlash(image);
    for (const PlacedFile& area : areas)
        if (area.Address < kExternalFlashBase) device.WriteBytes(area.Address, area.Bytes);
    AttachExternalFlash(
        device, WithExternalFiles(option("extflash") ? ReadWholeFile(*option("extflash")) : std::vector<std::uint8_t>{},
                                  areas));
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
        if (outcome == sim::KeyScriptPlayer::Outcome::ProgramStarted) {
            // The display is the program's now: its screen once it ran, if asked for.
            if (runPolls) {
                RunStartedProgram(device, *runPolls);
                picture = sim::Screen(device).Rgb();
                context.Out << "ran the started program for " << *runPolls << " polls\n";
            }
            break;
        }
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
    R"(Usage: quillmark-cli preview IMAGE [--extflash FILE] [--area ADDRESS=FILE]...
                             [--keys SCRIPT] [--run N] [--screenshot OUT.png]
                             [--steps DIR]

Runs the patched IMAGE in a model of the device: the stock firmware starts, the
keys of SCRIPT are pressed, and the screen is saved as a PNG picture.

  --extflash FILE       the external flash contents from 90000000 (erased when
                        left out); the chip is the smallest of 1 to 64 MB
                        that holds FILE
  --area ADDRESS=FILE   FILE at ADDRESS (hexadecimal), as "upload --at" or a
                        programmer writes it: a file system area of "fs build"
                        or a firmware image, in internal flash from 08020000
                        or in the external flash (over --extflash); may be
                        given several times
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
  --run N               after a step that starts a program, run the program
                        for N polls of 10 ms (1 to 6000); the screenshot then
                        shows its screen
  --screenshot OUT.png  the screen after the last step
  --steps DIR           the screen after each step, as DIR/01-combo.png ...

A picture is never written over IMAGE, the --extflash file or an --area file: a
--screenshot or step picture that names one of them is a wrong command line.

Each step is reported on standard output, and each picture saved; without
--screenshot and --steps no picture is saved. A step that starts a program ends
the preview; the pictures then show the menu before the start, unless --run
runs the program. On failure the message goes to standard error and the exit
status is 1; a wrong command line or key script gives status 2.
)",
    RunPreview,
};

}  // namespace quillmark::cli
