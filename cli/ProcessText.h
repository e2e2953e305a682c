#pragma once
// The program's arguments and its console output in UTF-8, whatever text the platform
// hands a program: one implementation file per platform.
#include <string>
#include <vector>

namespace quillmark::cli {

// The arguments behind the program's name, in UTF-8. On Windows they are taken from the
// UTF-16 command line, so that names outside the ANSI code page survive.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes a console show the UTF-8 that the program writes, until the program ends.
void UseUtf8Console();

// A path given as an argument, in UTF-8: on POSIX systems decoded from the locale's
// encoding, on Windows as the UTF-16 command line gave it. Lossless is false where bytes
// of the path could not be decoded.
struct PathText {
    std::string Utf8;
    bool Lossless;
};
PathText PathAsUtf8(const std::string& path);

// True when the path names the file, pipe or terminal that standard output writes to.
bool NamesStandardOutput(const std::string& path);

}  // namespace quillmark::cli
