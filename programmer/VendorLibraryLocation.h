#pragma once
// Where the vendor's programmer library lies inside an STM32CubeProgrammer installation,
// per platform.
#include <string>
#include <vector>

namespace quillmark {

// The installation folder made absolute against the current directory, one path
// delimiter (added only when missing), then the library's place inside the installation.
// A relative folder is resolved here, once, so that the loading (which switches the
// current directory) and the window's check of the file mean the same file.
std::string VendorLibraryPath(const std::string& installFolder);

// The installation folder made absolute, one path delimiter (added only when missing),
// then "bin": where the library finds its flash loaders.
std::string VendorLoadersPath(const std::string& installFolder);

// The first of the folders whose library exists; the first folder when none has it.
std::string FirstInstallationWithLibrary(const std::vector<std::string>& folders);

// The platform's usual installation folder, with a trailing delimiter. On Linux and macOS
// the per-user install when its library exists, else the system-wide install when its
// library exists, else the per-user folder.
std::string DefaultCubeProgPath();

}  // namespace quillmark
