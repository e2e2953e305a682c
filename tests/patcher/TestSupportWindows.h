#pragma once
// Test helpers that only Windows offers.
#include <string>

namespace quillmark::test {

// Keeps a file open, as another program would, with the given CreateFileW access and share
// mode, for the life of the object.
class HeldFile {
public:
    HeldFile(const std::string& path, unsigned long access, unsigned long shareMode);
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

private:
    void* FHandle;
};

}  // namespace quillmark::test
