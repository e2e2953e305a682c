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
    // Stopped: ended because the caller's `stop` asked for it.
    enum class Kind { Exited, Signalled, TimedOut, Stopped };
    Kind How;
    int Code;  // the exit status, or the number of the signal that stopped it
};

// Starts `program` (a path) with `arguments` as an argument vector, never through a shell:
// standard output and standard error into one pipe, standard input from the null device,
// in a process group of its own (on Windows a job) so that the terminal's Ctrl-C does not
// reach it. Every piece of output goes to `output` as it is read, in order, cut wherever
// the reads cut it. After each read, and at least every 50 ms, `stop` (when given) is
// asked; once it says true, what the child has printed by then is handed on and the
// child's whole group is ended (Stopped). A child still running after `limit` is ended
// the same way, what it printed within the limit handed on first (TimedOut). Raises
// "Cannot start \"<program>\". <reason>" when it cannot be started.
ChildEnding RunChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds limit, const std::function<void(std::string_view)>& output,
                            const std::function<bool()>& stop = {});

// Kills the group of the child that RunChildProcess runs now, if any, at once and without
// waiting: for a process about to end on a user's second interruption. Safe to call from a
// signal handler.
void KillRunningChildGroup();

}  // namespace quillmark
