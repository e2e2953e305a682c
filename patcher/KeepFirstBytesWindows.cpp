// Windows: PowerShell (5.1 and later), which has no head. .NET's file methods resolve a
// relative name against the process's folder, not PowerShell's current location, so both
// names are made whole first.
#include "KeepFirstBytes.h"

namespace quillmark {

std::string KeepFirstBytesCommand(std::size_t count, std::string_view from, std::string_view to) {
    return "$b = [IO.File]::ReadAllBytes((Resolve-Path " + std::string(from) +
           ").ProviderPath); [IO.File]::WriteAllBytes((Join-Path (Get-Location).ProviderPath " + std::string(to) +
           "), $b[0.." + std::to_string(count - 1) + "])";
}

}  // namespace quillmark
