#include "MenuScreen.h"

#include <stdarg.h>

#include "Display.h"
#include "StockFirmware.h"

namespace {
constexpr uint16_t kMenuLineGap = 4;
}  // namespace

void ServiceThenWait(const ListIdleArgs*) {
    stock::Service();
    stock::Delay(kPollDelay);
}

void WaitThenService() {
    stock::Delay(kPollDelay);
    stock::Service();
}

void InitMenuList(ListMenu& list, const char* title, ListItem* items) {
    ListInit(list, title, items);
    list.LineGap = kMenuLineGap;
    list.IdleCallback = ServiceThenWait;
}

void BeginPage(const char* title) {
    Clear(kScreenColour);
    DrawText(6, 9, title);
}

void Format(char* buffer, uint32_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    stock::VPrint(buffer, size, format, arguments);
    va_end(arguments);
}
