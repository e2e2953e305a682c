// What info and patch print about an image, on any bytes: the dump check, the rows, the
// flash map, the text report and the JSON. Whatever the bytes: no read outside them (the
// sanitizers watch), a finding for every file, and JSON that closes its object.
#include <sstream>
#include <string>

#include "DumpCheck.h"
#include "FuzzTarget.h"
#include "HomebrewMenu.h"
#include "ImageReport.h"

using quillmark::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    Require(!quillmark::CheckDump(image, quillmark::HomebrewMenuPayload()).Finding.empty(),
            "every file gets a finding");

    std::ostringstream text;
    quillmark::cli::PrintInfoText(text, "image.bin", image);
    Require(text.str().rfind("image.bin (", 0) == 0, "the report starts with the path");

    std::ostringstream json;
    quillmark::cli::PrintInfoJson(json, "image.bin", image);
    Require(json.str().starts_with("{\n") && json.str().ends_with("\n}\n"), "the JSON is one object");

    // What patch prints after a run, given bytes that were never a patched image.
    std::ostringstream summary;
    quillmark::cli::PrintPatchedImage(summary, image);
    Require(summary.str().rfind("FILE SYSTEM 1", 0) == 0, "the summary lists the rows");
    return 0;
}
