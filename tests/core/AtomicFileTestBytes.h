#pragma once
// What the file tests write: a file's old contents, and the longer contents that replace them.
#include "TestSupport.h"

namespace quillmark::test {

inline const Bytes kOld(100, 0x11);
inline const Bytes kNew(5000, 0x22);

}  // namespace quillmark::test
