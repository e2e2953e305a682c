#pragma once
// A helper program of ours run as a child process, spoken to over its standard input and
// output: one implementation file per platform (HelperProcessPosix.cpp,
// HelperProcessWindows.cpp). The helper shares the program's standard error and current
// folder at its start, keeps away from the terminal's and console's interruptions, and
// does not outlive the program.
#include <memory>
#include <string>
#include <string_view>

#include "HelperRecords.h"

namespace quillmark {

class HelperProcess : public HelperConnection {
public:
    // Raises "Cannot start \"<program>\". <reason>" when the program cannot be started.
    explicit HelperProcess(const std::string& program);
    // Stops the helper.
    ~HelperProcess() override;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    std::size_t ReadSome(char* buffer, std::size_t size) override;
    bool WriteAll(std::string_view bytes) override;

    // Closes the stream, so that a waiting helper ends by itself, and waits a little for
    // that; a helper still running then is killed by its process id. Does nothing the second
    // time.
    void Stop() override;

private:
    struct Child;
    std::unique_ptr<Child> FChild;
};

// In the helper, called first: the stream to the program that started it (its standard
// input and output as the program set them up). Standard output then goes to standard
// error and standard input comes from the null device, so that what a library prints
// cannot mix into the records.
std::unique_ptr<ByteStream> TakeStreamToStartingProgram();

}  // namespace quillmark
