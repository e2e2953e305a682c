#pragma once
#include <span>

#include "CliCommand.h"

namespace quillmark::cli {

// Every subcommand, in the order the overview lists them.
std::span<const CliCommand* const> CommandTable();

}  // namespace quillmark::cli
