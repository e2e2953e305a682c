#pragma once
// Where the vendor's programmer library lies inside an STM32CubeProgrammer installation,
// per platform.
#include <string>

namespace quillmark {

// The installation folder, one path delimiter (added only when missing), then the
// library's place inside the installation.
std::string VendorLibraryPath(const std::string& installFolder);

// True when the folder text is not empty and the library's path names an existing file
// (not a folder; a link counts as its target). Decides whether "Upload" can be enabled.
bool VendorLibraryPresent(const std::string& installFolder);

// The installation folder, one path delimiter (added only when missing), then "bin": where
// the library finds its flash loaders.
std::string VendorLoadersPath(const std::string& installFolder);

// The folder with one trailing path delimiter (added only when missing).
std::string WithTrailingDelimiter(const std::string& folder);

// The platform's usual installation folder, with a trailing delimiter.
std::string DefaultCubeProgPath();

}  // namespace quillmark
