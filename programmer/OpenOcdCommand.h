#pragma once
// What the upload and the dump ask of OpenOCD: the argument vector that loads the probe's
// interface configuration, selects SWD where it can, loads the chip family's target
// configuration and runs the script. The upload script mirrors OpenOCD's own `program` helper and prints its phase
// lines, but reads each path through one Tcl parse only, so that any character of a
// file name reaches OpenOCD intact (`program` wraps the name in braces and parses it
// again, which no quoting survives when the name holds a brace).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The probe OpenOCD is told to use when the user names none.
inline constexpr std::string_view kDefaultOpenOcdInterface = "stlink";

// The text as one Tcl word: every character that Tcl would read as syntax (blanks,
// braces, brackets, backslashes, "$", quotes, ";", control characters) escaped, all other
// bytes (UTF-8 included) as they are. The escapes hold inside braces too.
std::string TclQuoted(std::string_view text);

// An interface choice with a path delimiter or ending in ".cfg" names a configuration
// file; any other is the name of one of OpenOCD's own, interface/NAME.cfg.
bool IsInterfaceFile(std::string_view choice);

// One part of the image to write: a file of whole sectors and the address it goes to.
struct OpenOcdWrite {
    std::string Path;
    std::uint32_t Address;
};

// The arguments behind the program's name for writing the parts, each with the erase of
// the sectors it covers (in bank 2 at 08100000 through its controller's registers, as
// OpenOCD does not see that bank on this part), and verifying the whole image, which
// starts at `imageAddress`, afterwards.
std::vector<std::string> OpenOcdArguments(std::string_view interfaceChoice, const std::string& imagePath,
                                          const std::vector<OpenOcdWrite>& writes, std::uint32_t imageAddress);

// The arguments behind the program's name for writing the image. Paths are made absolute
// (and on Windows, where OpenOCD takes its arguments in the ANSI code page, short where
// they hold other characters).
std::vector<std::string> OpenOcdArguments(std::string_view interfaceChoice, const std::string& imagePath);

// One piece of a range to compare with what the device holds: the file of its expected
// bytes, a file of as many erased bytes (FF) or none, the address they go to, and the file
// it is read into when it holds neither.
struct OpenOcdSectorCompare {
    std::string expectedPath;
    std::string erasedPath;
    std::string readPath;
    std::uint32_t address;
    std::uint32_t size;
};

// The arguments for comparing each piece, numbered from 0, with what the device holds,
// through OpenOCD's CRC-32 of the flash (computed by the core in its work area where it has
// one), telling for each "** Sector N matches **", "** Sector N is erased **" or "** Sector
// N differs **", and then, after "** Reading Started **", reading those that differ; the
// device runs again afterwards.
std::vector<std::string> OpenOcdCompareArguments(std::string_view interfaceChoice,
                                                 const std::vector<OpenOcdSectorCompare>& sectors);

// The arguments for reading `size` bytes of the device from `from` into the file at
// `outputPath`; the device runs again afterwards.
std::vector<std::string> OpenOcdDumpArguments(std::string_view interfaceChoice, const std::string& outputPath,
                                              std::uint32_t from, std::uint32_t size);

}  // namespace quillmark
