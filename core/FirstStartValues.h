#pragma once
// What the patch rows and the reset mode hold on a first start, and the reset modes' names:
// the same for the window and the command-line tool.
#include <array>

namespace quillmark {

// The texts of a row's two fields: address and size of a file system row, address and
// name of a firmware row. Empty texts leave the row unset.
struct RowTexts {
    const char* First;
    const char* Second;
};

inline constexpr std::array<RowTexts, 4> kFileSystemRowsAtFirstStart = {
    {{"90100000", "15 MB"}, {"08100000", "256 KB"}, {"", ""}, {"", ""}}};
inline constexpr std::array<RowTexts, 4> kFirmwareRowsAtFirstStart = {
    {{"08020000", "RETRO-GO"}, {"", ""}, {"", ""}, {"", ""}}};

// The reset modes in the order of the window's list, whose index an upload takes; a first
// start selects the first.
inline constexpr std::array<const char*, 3> kResetModeNames = {"Hardware", "Software", "Core"};

}  // namespace quillmark
