#include <iostream>

#include "Cli.h"
#include "Platform.h"
#include "ProcessText.h"
#include "ProgrammerPlatform.h"

int main(int argc, char** argv) {
    quillmark::platform::RestrictLibrarySearch();
    quillmark::cli::UseUtf8Console();
    return quillmark::cli::RunCli(quillmark::cli::ProgramArguments(argc, argv), std::cout, std::cerr);
}
