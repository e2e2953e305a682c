#include <iostream>

#include "Cli.h"

int main(int argc, char** argv) {
    return quillmark::cli::RunCli({argv + 1, argv + argc}, std::cout, std::cerr);
}
