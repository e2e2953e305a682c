#include "StackWalk.h"

#include <algorithm>

#include "AtomicFile.h"
#include "Error.h"
#include "FileSystemImage.h"
#include "GwxWriter.h"
#include "MenuSession.h"

namespace quillmark::sim::test {

namespace {

constexpr std::uint32_t Area = 0x90100000;
constexpr std::uint32_t Firmware = 0x08020000;

std::vector<std::uint8_t> Bytes(std::size_t count, unsigned step) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i / step * 7 + i % 5);
    return bytes;
}

DeviceSetup WalkSetup() {
    // A GWX image with a stored and a packed section that boots the firmware row's program.
    const std::vector<gwx::GwxSection> sections = {gwx::StoredSection(0x24010001, Bytes(301, 1)),
                                                   gwx::CompressedSection(0x20014003, Bytes(2000, 9))};
    const std::vector<fsimage::FileEntry> files = {
        {"target.elf", ReadWholeFile(std::string(QUILLMARK_LAUNCH_TARGET_DIR) + "/LaunchTarget.elf")},
        {"target.gwx", gwx::BuildGwxImage(Firmware, sections)}};
    const fsimage::FileSystemImage area = fsimage::BuildFileSystemImage(files);
    DeviceSetup setup;
    setup.externalFlashSize = 0x1000000;
    setup.externalFlash.assign(Area - ExternalFlashBase, 0xFF);
    setup.externalFlash.insert(setup.externalFlash.end(), area.bytes.begin(), area.bytes.end());
    setup.rows.FileSystems[0] = FileSystemRow{Area, 0x00F00000};
    setup.rows.Firmwares[0] = FirmwareRow{Firmware, "TINY"};
    return setup;
}

class Walk {
public:
    explicit Walk(std::vector<StackUseStep>& steps) : FSession(WalkSetup(), {0xEF, 0x40, 0x18}), FSteps(steps) {
        Device& device = FSession.Model();
        device.AddStopAddress(PlaceTinyProgram(device, Firmware, 0x20020000).done);
        device.AddStopAddress(
            ElfSymbols::FromFile(std::string(QUILLMARK_LAUNCH_TARGET_DIR) + "/LaunchTarget.elf")["Done"].value);
        FSession.Open();
        Note("main list");
    }

    void Click(std::uint16_t buttons, const char* step = nullptr) {
        if (!FSession.Click(buttons))
            throw Error(std::string("the menu was left before: ") + (step ? step : "a click"));
        if (step) Note(step);
    }
    void Hold(unsigned polls) { FSession.Hold(0, polls); }

    void Launch(unsigned entry, const char* step) {
        Click(KeySelect, "launcher");
        for (unsigned i = 0; i < entry; ++i) Click(KeyDown);
        Device& device = FSession.Model();
        device.Keys().Click(KeySelect);
        if (device.Continue(StockRun::MenuBudget).stop != RunResult::Stop::StopAddress)
            throw Error(std::string("the launch did not start its program: ") + step);
        Note(step);
    }

private:
    void Note(const char* step) { FSteps.push_back({step, FSession.Model().DeepestStackUse()}); }

    MenuSession FSession;
    std::vector<StackUseStep>& FSteps;
};

}  // namespace

std::vector<StackUseStep> StackUseOverEveryScreenAndLaunch() {
    std::vector<StackUseStep> steps;
    {
        Walk walk(steps);
        walk.Click(KeyDown);
        walk.Click(KeySelect, "SYSTEM INFO");
        walk.Hold(120);  // past a second: a redraw with a new clock value
        walk.Click(KeyBack);
        walk.Click(KeyDown);
        walk.Click(KeySelect, "MEMORY VIEWER region list");
        walk.Click(KeyUp);  // the last region: the external flash and its extra entries
        walk.Click(KeySelect, "MEMORY VIEWER page");
        walk.Click(KeyRight);
        walk.Click(KeyBack);
        walk.Click(KeyBack);
        walk.Click(KeyDown);
        walk.Click(KeySelect, "ABOUT");
        walk.Click(KeyBack);
        walk.Click(KeyDown);  // round to LAUNCHER
        walk.Launch(0, "firmware launch");
    }
    Walk(steps).Launch(1, "ELF launch");
    Walk(steps).Launch(2, "GWX launch");
    return steps;
}

std::uint32_t DeepestStackUse(const std::vector<StackUseStep>& steps) {
    std::uint32_t deepest = 0;
    for (const StackUseStep& step : steps) deepest = std::max(deepest, step.deepest);
    return deepest;
}

}  // namespace quillmark::sim::test
