#pragma once
// Where the vendor's programmer library lies inside an STM32CubeProgrammer installation,
// per platform.
#include <string>

namespace quillmark {

// The installation folder, one path delimiter (added only when missing), then the
// library's place inside the installation.
std::string VendorLibraryPath(const std::string& installFolder);

// The installation folder, one path delimiter (added only when missing), then "bin": where
// the library finds its flash loaders.
std::string VendorLoadersPath(const std::string& installFolder);

// The platform's usual installation folder, with a trailing delimiter.
std::string DefaultCubeProgPath();

}  // namespace quillmark
