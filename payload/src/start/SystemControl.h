#pragma once
// Whole-system steps around a launch and the display: shutting the running system
// down, the system reset, and data cache maintenance.

extern "C" {

// Masks interrupts, stops the display, drives PE3 low and turns both caches off
// after writing back every dirty data cache line.
void Quiesce();

// Requests a system reset and waits for it.
[[noreturn]] void SystemReset();

// Cleans and invalidates the whole level-1 data cache, so that bus masters such
// as the display controller see what the core wrote.
void CleanInvalidateDataCache();
}
