#include "MainMenu.h"

#include "Buttons.h"
#include "Display.h"
#include "Launcher.h"
#include "MenuScreen.h"
#include "Pages.h"
#include "QuillmarkVersion.h"

namespace {

// Matches the ListAdd calls in RunMainList; a further entry needs it raised too.
constexpr uint32_t kMainEntries = 4;

ListMenu MainList;
ListItem MainItems[kMainEntries];

}  // namespace

void RunMainList() {
    InitMenuList(MainList, "HOMEBREW MENU", MainItems);
    ListAdd(MainList, "LAUNCHER", OpenLauncher, nullptr);
    ListAdd(MainList, "SYSTEM INFO", ShowSystemInfo, nullptr);
    ListAdd(MainList, "MEMORY VIEWER", OpenMemoryViewer, nullptr);
    ListAdd(MainList, "ABOUT", ShowAbout, nullptr);
    ListRun(MainList, true);
}

void ShowAbout(const ListActionArgs*) {
    BeginPage("ABOUT");
    // The lines one after the other, each ending in its NUL; an empty one ends them.
    static constexpr char kLines[] = "VERSION  " QUILLMARK_VERSION_TEXT
                                     "\0AUTHOR   Quillmark developers\0E-MAIL   quillmark@example.org\0"
                                     "WEBSITE  https://example.org/quillmark\0";
    uint32_t y = 27;
    for (const char* line = kLines; *line != '\0'; line = NextText(line), y += 18) DrawText(6, y, line);
    Present(true);

    uint32_t previous = 0;
    bool leave = false;
    do {
        const uint32_t buttons = ReadButtons();
        leave = Released(previous, buttons) & KEY_BACK;
        previous = buttons;
        WaitThenService();
    } while (!leave);
}
