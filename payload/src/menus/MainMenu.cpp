#include "MainMenu.h"

#include "Buttons.h"
#include "Display.h"
#include "Launcher.h"
#include "MenuScreen.h"
#include "Pages.h"

namespace {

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
  DrawText(6, 27, "VERSION  1.3.1");
  DrawText(6, 45, "AUTHOR   Quillmark developers");
  DrawText(6, 63, "E-MAIL   quillmark@example.org");
  DrawText(6, 81, "WEBSITE  https://example.org/quillmark");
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
