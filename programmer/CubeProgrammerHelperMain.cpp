// quillmark-cubeprog-helper: makes the programmer library's calls for quillmark and
// quillmark-cli, which start it (see CubeProgrammerHelper.h); not meant to be run by hand.
#include "CubeProgrammerHelper.h"
#include "HelperProcess.h"
#include "Platform.h"
#include "ProgrammerPlatform.h"

int main() {
    quillmark::platform::RestrictLibrarySearch();
    const auto program = quillmark::TakeStreamToStartingProgram();
    return quillmark::ServeCubeProgrammerCalls(*program);
}
