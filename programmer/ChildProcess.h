#pragma once
// Runs a program as a child process and hands its output to the caller as it arrives:
// one implementation file per platform (ChildProcessPosix.cpp, ChildProcessWindows.cpp).
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct ChildEnding {
    enum class Kind { Exited, Signalled, TimedOut };
    Kind How;
    int Code;  // the exit status, or the number of the signal that stopped it
};

// Starts `program` (a path) with `arguments` as an argument vector, never through a shell:
// standard output and standard error into one pipe, standard input from the null device,
// in a process group of its own so that the terminal's Ctrl-C does not reach it. Every
// piece of output goes to `output` as it is read, in order, cut wherever the reads cut it.
// A child still running after `limit` is ended (TimedOut). Raises
// "Cannot start \"<program>\". <reason>" when it cannot be started.
ChildEnding RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds limit,
                            const std::function<void(std::string_view)>& output);

}  // namespace quillmark
