#pragma once
// Key scripts that drive the homebrew menu in the device model, as the preview tool takes
// them: steps separated by commas, each one of
//   combo            the menu's button combination pressed and released over the running
//                    stock firmware (the stock button word 0x51, then 0): opens the menu
//   NAME[+NAME...]   buttons pressed together for one poll, then released ("down",
//                    "select+right"); names as ButtonByName knows them
//   NAME...:N        the same buttons held for N polls, then released
//   wait[:N]         N polls without a button; 100 (about a second) without N
// After each step the model runs on until the step's effect is on screen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Device.h"
#include "Error.h"
#include "StockRun.h"

namespace quillmark::sim {

struct KeyStep {
    enum class Kind { Combo, Buttons, Wait };
    Kind kind;
    std::uint16_t buttons = 0;  // Buttons: pressed together
    unsigned polls = 1;         // Buttons: polls held; Wait: polls without a button
    std::string text;           // the step as written
    bool operator==(const KeyStep&) const = default;
};

// A step the script cannot have, or one the menu cannot take where the script plays it.
class KeyScriptError : public Error {
public:
    using Error::Error;
};

// "key script: step 3 \"dwn\": unknown button \"dwn\"", for step 3 as written.
std::string KeyScriptProblem(unsigned number, std::string_view step, const std::string& problem);

// Raises KeyScriptError naming the step for an empty step, an unknown button name or a
// poll count outside 1-60000.
std::vector<KeyStep> ParseKeyScript(std::string_view script);

class KeyScriptPlayer {
public:
    enum class Outcome {
        MenuShown,       // the menu is open and waits for the next step
        StockFirmware,   // no menu: the stock firmware runs and shows its frame
        ProgramStarted,  // the menu started a program through a system reset
    };

    explicit KeyScriptPlayer(Device& device) : FDevice(device), FStock(device) {}

    // The stock firmware's start; afterwards it runs without the menu. Once per device.
    void StartStockFirmware();
    // Raises KeyScriptError with the problem alone for button steps while the menu is
    // closed, "combo" while it is open, and any step after a program started.
    Outcome Play(const KeyStep& step);

private:
    // What a run that played a step left behind.
    Outcome Settle(const RunResult& result);

    Device& FDevice;
    StockRun FStock;
    Outcome FState = Outcome::StockFirmware;
};

}  // namespace quillmark::sim
