#pragma once
// The payload borrows the stack of the stock code that calls it. This walk measures how
// deep it reaches: every screen of the menu, then each kind of launch from the launcher.
#include <cstdint>
#include <string>
#include <vector>

namespace quillmark::sim::test {

struct StackUseStep {
    std::string step;
    std::uint32_t deepest;  // bytes of the caller's stack reached so far by this session
};

// Raises quillmark::Error when a screen or a launch does not go as the walk expects.
std::vector<StackUseStep> StackUseOverEveryScreenAndLaunch();
std::uint32_t DeepestStackUse(const std::vector<StackUseStep>& steps);

}  // namespace quillmark::sim::test
