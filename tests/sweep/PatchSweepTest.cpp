// Bad input for quillmark-cli patch: input files that are empty, cut short, too long,
// unreadable or no files at all, and output paths that cannot be written. Each run must
// end with its exact message and status, and leave the user's files as they were, with
// no temporary file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "CliRunner.h"
#include "SweepSupport.h"
#include "TestSupport.h"

namespace quillmark {
namespace {

using test::Bytes;
using test::TempFolder;

const Bytes kOldOutput(64, 0x5A);

// What a run left: its status, its message and the folder's entries, and whether the file
// that stood at the output path before still holds its old bytes.
struct Outcome {
    int status = 0;
    std::string err;
    std::vector<std::string> entries;
    bool oldOutputKept = true;

    std::string Text() const {
        std::ostringstream text;
        text << "status " << status << "\nerr " << err << "entries";
        for (const auto& entry : entries) text << ' ' << entry;
        text << "\nold output " << (oldOutputKept ? "kept" : "changed") << '\n';
        return text.str();
    }
};

std::string Failure(const std::string& message, std::vector<std::string> entries) {
    return Outcome{1, message + "\n", std::move(entries), true}.Text();
}

std::string Patch(const TempFolder& folder, const std::string& input, const std::string& output) {
    const auto result = test::RunCliWith({"patch", input, output});
    Outcome outcome{result.Status, result.Err, folder.Entries()};
    if (std::filesystem::is_regular_file(folder.File("old.bin")))
        outcome.oldOutputKept = test::ReadBytes(folder.File("old.bin")) == kOldOutput;
    return outcome.Text();
}

Bytes Stock() { return test::StockImage(); }

Bytes Cut(std::size_t length) {
    Bytes image = Stock();
    image.resize(length);
    return image;
}

TEST(PatchSweep, BadInputFilesAreRefusedAndTheOutputKept) {
    const std::size_t stockLength = Stock().size();
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> make;
        std::string reason;  // "Cannot ... file" with this reason, or "wrong firmware" with this hint
        const char* openOrRead = "open";
    };
    const auto bytes = [](Bytes content) {
        return [content](const std::string& path) { test::WriteBytes(path, content); };
    };
    const auto sparse = [](off_t length) {
        return [length](const std::string& path) {
            test::WriteBytes(path, {});
            std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length));
        };
    };
    const auto shortRead = [](std::size_t length) {
        return "This file looks like a failed read (" + std::to_string(length) +
               " bytes, less than the 131072 of a whole dump): dump again and check the wiring";
    };
    std::vector<Case> cases = {
        {"empty", bytes({}), shortRead(0)},
        {"one byte longer", bytes([&] {
             Bytes b = Stock();
             b.push_back(0);
             return b;
         }()),
         "This file looks like a failed read (131073 bytes, not a whole number of KB): dump again and check the "
         "wiring"},
        {"one megabyte longer", bytes([&] {
             Bytes b = Stock();
             b.resize(stockLength + (1u << 20), 0xFF);
             return b;
         }()),
         "This file looks like a dump of more than the stock image (the first 131072 bytes are the stock image, the "
         "rest is erased flash): keep only its first 131072 bytes, for example with head -c 131072 DUMP > "
         "stock-128k.bin (DUMP: this file)"},
        {"64 MB", sparse(64 << 20),
         "This file looks like a failed read (every byte is 00): dump again and check the wiring"},
        {"larger than 64 MB", sparse((64 << 20) + 1), "File too large"},
        {"4 GB", sparse(off_t{4} << 30), "File too large"},
        {"missing", [](const std::string&) {}, "No such file or directory"},
        {"dangling link", [](const std::string& path) { std::filesystem::create_symlink("nowhere.bin", path); },
         "No such file or directory"},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "Is a directory", "read"},
        {"pipe without writer", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, shortRead(0)},
    };
    // Cut anywhere: inside the vector table, at a call site, at the payload's place, just
    // behind the payload, one byte short.
    for (const std::size_t length : {std::size_t{1}, std::size_t{4}, std::size_t{0x4828}, std::size_t{0x1A000},
                                     std::size_t{0x1C21C}, stockLength - 1})
        cases.push_back({"cut to " + std::to_string(length), bytes(Cut(length)), shortRead(length)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string input = folder.File("in.bin");
        c.make(input);
        test::WriteBytes(folder.File("old.bin"), kOldOutput);
        const auto entries = folder.Entries();
        ::alarm(60);  // a run that hangs fails the test program instead of the whole test run
        const std::string outcome = Patch(folder, input, folder.File("old.bin"));
        ::alarm(0);
        const std::string message = c.reason.starts_with("This file ") ? "wrong firmware\n" + c.reason
                                                                       : "Cannot " + std::string(c.openOrRead) +
                                                                             " file \"" + input + "\". " + c.reason;
        EXPECT_EQ(outcome, Failure(message, entries));
    }
}

TEST(PatchSweep, OutputsThatCannotBeWrittenFailCleanly) {
    struct Case {
        std::string name;
        std::function<std::string(const TempFolder&)> output;  // makes what the case needs
        std::string reason;
    };
    const Case cases[] = {
        {"in a missing folder", [](const TempFolder& f) { return f.File("missing/out.bin"); },
         "No such file or directory"},
        {"below a file", [](const TempFolder& f) { return f.File("in.bin/out.bin"); }, "Not a directory"},
        {"an existing folder",
         [](const TempFolder& f) {
             std::filesystem::create_directory(f.File("out"));
             return f.File("out");
         },
         "Is a directory"},
        {"a folder name with a trailing delimiter", [](const TempFolder& f) { return f.File("out/"); },
         "No such file or directory"},
        {"empty", [](const TempFolder&) { return std::string(); }, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        test::WriteBytes(folder.File("in.bin"), Stock());
        test::WriteBytes(folder.File("old.bin"), kOldOutput);
        const std::string output = c.output(folder);
        const auto entries = folder.Entries();
        // A path without a folder names a file in the current folder: let that be this one.
        const auto previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.File(""));
        const std::string outcome = Patch(folder, folder.File("in.bin"), output);
        std::filesystem::current_path(previousFolder);
        EXPECT_EQ(outcome, Failure("Cannot create file \"" + output + "\". " + c.reason, entries));
    }
}

// Permissions count only for an ordinary user; the runs give up root in a child process.
TEST(PatchSweep, PermissionsAreRespected) {
    TempFolder folder;
    test::WriteBytes(folder.File("in.bin"), Stock());
    test::WriteBytes(folder.File("old.bin"), kOldOutput);
    const std::string input = folder.File("in.bin");
    const std::string old = folder.File("old.bin");
    const std::vector<std::string> entries = {"in.bin", "old.bin"};
    const auto inChild = [&](const std::function<std::string()>& body) {
        return test::RunInChildProcess([&] {
            test::BecomeOrdinaryUser(folder.File(""));
            // Each run starts from readable and writable files.
            ::chmod(input.c_str(), 0644);
            ::chmod(old.c_str(), 0644);
            return body();
        });
    };

    EXPECT_EQ(inChild([&] {
                  ::chmod(input.c_str(), 0);
                  return Patch(folder, input, old);
              }),
              Failure("Cannot open file \"" + input + "\". Permission denied", entries))
        << "unreadable input";
    EXPECT_EQ(inChild([&] {
                  ::chmod(old.c_str(), 0444);
                  return Patch(folder, input, old);
              }),
              Failure("Cannot create file \"" + old + "\". Permission denied", entries))
        << "read-only output file";
    EXPECT_EQ(inChild([&] {
                  ::chmod(folder.File("").c_str(), 0555);
                  return Patch(folder, input, old);
              }),
              (Outcome{0, "", entries, false}.Text()))
        << "read-only folder: the writable output file is written in place";
}

// A file system of its own, too small for another image or read-only. It holds the input
// (128 KB) and an old output.
TEST(PatchSweep, FullOrReadOnlyFileSystemKeepsEveryFile) {
    TempFolder folder;
    const std::string place = folder.File("");
    const std::string input = folder.File("in.bin");
    const auto onTmpfs = [&](std::size_t bytes, bool readOnly, const std::string& output) {
        return test::RunInChildProcess([&]() -> std::string {
            if (!test::MountPrivateTmpfs(place, bytes)) return "(no private mounts)";
            test::WriteBytes(input, Stock());
            test::WriteBytes(folder.File("old.bin"), kOldOutput);
            if (readOnly && !test::RemountReadOnly(place)) return "(no read-only remount)";
            std::string outcome = Patch(folder, input, output);
            if (test::ReadBytes(input) != Stock()) outcome += "input changed\n";
            return outcome;
        });
    };
    const std::vector<std::string> entries = {"in.bin", "old.bin"};
    const std::string full = onTmpfs(192 << 10, false, folder.File("old.bin"));
    if (full == "(no private mounts)") GTEST_SKIP() << "this system allows no private mounts";
    EXPECT_EQ(full, Failure("Cannot create file \"" + folder.File("old.bin") + "\". No space left on device", entries));
    EXPECT_EQ(onTmpfs(192 << 10, false, input),
              Failure("Cannot create file \"" + input + ".stock\". No space left on device", entries))
        << "output equal to the input: the stock dump's copy comes first";
    EXPECT_EQ(onTmpfs(1 << 20, true, folder.File("old.bin")),
              Failure("Cannot create file \"" + folder.File("old.bin") + "\". Read-only file system", entries));
}

}  // namespace
}  // namespace quillmark
