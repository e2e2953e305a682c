#pragma once
// What every menu screen shares: its colours, the waits between input polls, the
// page frame and number formatting through the stock print routine.
#include <stdint.h>

#include "ListMenu.h"

constexpr uint32_t kTextColour = 0xFF;
constexpr uint32_t kScreenColour = 0xFC;
constexpr uint32_t kPollDelay = 10;  // argument of the stock delay routine between polls

// The lists' idle callback: keep the stock firmware serviced, then wait.
void ServiceThenWait(const ListIdleArgs* args);
// The pages' wait at the end of a poll.
void WaitThenService();

// A list of the menu: the given title, line gap 4 and the idle callback above.
void InitMenuList(ListMenu& list, const char* title, ListItem* items);

// Clears the screen and draws a page's title.
void BeginPage(const char* title);

// printf-style formatting into `buffer`, at most `size` bytes with the NUL.
void Format(char* buffer, uint32_t size, const char* format, ...);

// In a block of texts that each end in their NUL, the text after `text`.
inline const char* NextText(const char* text) {
    while (*text++ != '\0') {}
    return text;
}
