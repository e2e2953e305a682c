#pragma once
// Running a piece of a test in a child process, where it may give up root, mount a file
// system of its own or hang without taking the test program with it.
#include <cstddef>
#include <string>

#include "TestSupportPosix.h"

namespace quillmark::test {

// In a child process: go on as an ordinary user when running as root, so that file
// permissions count. The folder and everything in it is handed to that user first.
void BecomeOrdinaryUser(const std::string& folder);

// In a child process: a private tmpfs of `bytes` bytes on `folder`, seen by this process
// alone. False when the system allows no private mounts.
bool MountPrivateTmpfs(const std::string& folder, std::size_t bytes);
// Makes that tmpfs read-only.
bool RemountReadOnly(const std::string& folder);

}  // namespace quillmark::test
