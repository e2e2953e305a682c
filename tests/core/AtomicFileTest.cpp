#include "AtomicFile.h"

#include <gtest/gtest.h>

#include "AtomicFileTestBytes.h"
#include "TestSupport.h"

namespace quillmark {
namespace {

using test::Bytes;
using test::kNew;
using test::kOld;
using test::MessageOf;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

TEST(AtomicFile, CreatesAndReplacesTheTarget) {
    TempFolder folder;
    const std::string target = folder.File("out.bin");
    WriteFileAtomicallyOrInPlace(target, kOld);
    EXPECT_EQ(ReadBytes(target), kOld);
    WriteFileAtomicallyOrInPlace(target, kNew);
    EXPECT_EQ(ReadWholeFile(target), kNew);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFile, NamesOutsideAsciiAndTheAnsiCodePageWork) {
    TempFolder folder;
    const std::string target = folder.File(
        "Gr\xC3\xBC\xC3\x9F"
        "e-\xE6\x97\xA5\xE6\x9C\xAC.bin");  // "Grüße-日本.bin"
    WriteFileAtomicallyOrInPlace(target, kOld);
    WriteFileAtomicallyOrInPlace(target, kNew);
    EXPECT_EQ(ReadWholeFile(target), kNew);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F"
                                                         "e-\xE6\x97\xA5\xE6\x9C\xAC.bin"});
}

TEST(AtomicFile, MissingFolderNamesTheFile) {
    TempFolder folder;
    const std::string target = folder.File("no/such/out.bin");
    EXPECT_EQ(MessageOf([&] { WriteFileAtomicallyOrInPlace(target, kNew); }),
              "Cannot create file \"" + target + "\". " + test::ReasonPathNotFound());
}

TEST(AtomicFile, MissingFileNamesTheFileAndTheReason) {
    TempFolder folder;
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(folder.File("missing.bin")); }),
              "Cannot open file \"" + folder.File("missing.bin") + "\". " + test::ReasonFileNotFound());
}

TEST(AtomicFile, ReadsEmptyAndLargeFilesWhole) {
    TempFolder folder;
    WriteBytes(folder.File("empty"), {});
    EXPECT_TRUE(ReadWholeFile(folder.File("empty")).empty());
    Bytes large(300000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 31);
    WriteBytes(folder.File("large"), large);
    EXPECT_EQ(ReadWholeFile(folder.File("large")), large);
}

}  // namespace
}  // namespace quillmark
