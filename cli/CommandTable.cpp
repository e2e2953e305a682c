#include "CommandTable.h"

#ifdef QUILLMARK_CLI_PREVIEW  // built with the device model
#define QUILLMARK_PREVIEW_COMMAND(COMMAND) COMMAND(PreviewCommand) COMMAND(VirtualDeviceCommand)
#else
#define QUILLMARK_PREVIEW_COMMAND(COMMAND)
#endif

#ifdef QUILLMARK_CLI_GWX  // built with liblz4
#define QUILLMARK_GWX_COMMAND(COMMAND) COMMAND(GwxCommand)
#else
#define QUILLMARK_GWX_COMMAND(COMMAND)
#endif

// One line per subcommand; each is defined in a file of its own as `const CliCommand Name`.
#define QUILLMARK_CLI_COMMANDS(COMMAND) \
    COMMAND(PatchCommand)               \
    COMMAND(InfoCommand)                \
    COMMAND(UploadCommand)              \
    COMMAND(DumpCommand)                \
    COMMAND(FsCommand)                  \
    QUILLMARK_GWX_COMMAND(COMMAND)      \
    COMMAND(BackupsCommand)             \
    QUILLMARK_PREVIEW_COMMAND(COMMAND)

namespace quillmark::cli {

#define QUILLMARK_DECLARE_COMMAND(name) extern const CliCommand name;
QUILLMARK_CLI_COMMANDS(QUILLMARK_DECLARE_COMMAND)
#undef QUILLMARK_DECLARE_COMMAND

std::span<const CliCommand* const> CommandTable() {
#define QUILLMARK_LIST_COMMAND(name) &name,
    static const CliCommand* const kCommands[] = {QUILLMARK_CLI_COMMANDS(QUILLMARK_LIST_COMMAND)};
#undef QUILLMARK_LIST_COMMAND
    return kCommands;
}

}  // namespace quillmark::cli
