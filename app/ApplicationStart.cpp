#include "ApplicationStart.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <string_view>

#include "BoxTexts.h"
#include "Paths.h"
#include "QuillmarkVersion.h"

namespace {

void PrintHelp() {
    std::printf(
        "Usage: quillmark [--help] [--version]\n"
        "\n"
        "Opens the window \"%s\", which installs the homebrew menu on a Game & Watch.\n"
        "\n"
        "The window checks that a dump of the handheld's internal flash is the known\n"
        "stock image, patches it with the homebrew menu and uploads the patched image to\n"
        "the device through ST's STM32CubeProgrammer library and an ST-LINK probe.\n"
        "quillmark-cli does the same jobs without a window, and also uploads through\n"
        "OpenOCD.\n"
        "\n"
        "The window keeps its fields, the reset mode and its size in\n"
        "~/.config/quillmark/quillmark.ini (under $XDG_CONFIG_HOME when that is set). A\n"
        "copy outside /usr keeps them in quillmark.ini beside itself instead when that file\n"
        "exists or its folder takes new files, as a portable copy does.\n"
        "\n"
        "  --help     show this help and end\n"
        "  --version  show the version and end\n"
        "\n"
        "The window also takes the options of the Qt toolkit, such as -platform NAME.\n",
        quillmark::kApplicationTitle);
}

}  // namespace

std::optional<int> AnswerInformationOption(int argc, char* argv[]) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            PrintHelp();
            return 0;
        }
        if (argument == "--version") {
            std::printf("quillmark %s\n", QUILLMARK_VERSION_TEXT);
            return 0;
        }
    }
    return std::nullopt;
}

void PrepareApplication(QApplication& application) {
    application.setApplicationName(QStringLiteral("quillmark"));
    application.setApplicationVersion(QStringLiteral(QUILLMARK_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLMARK_APPLICATION_ID));
    // No display name: the platform would append it to the caption of every box.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icon/quillmark-%1.png").arg(size), QSize(size, size));
    application.setWindowIcon(icon);
}

QString ExecutablePath() { return QString::fromStdString(quillmark::RunningProgramPath()); }
