#pragma once
// The stock firmware surface: routines and RAM of the one stock image the payload
// runs inside, as the contract gives them; C++ code uses the typed wrappers below.
#include "StockFirmwareSites.h"

#ifndef __ASSEMBLER__
#include <stdarg.h>
#include <stdint.h>

namespace stock {

template <typename Function>
inline Function* RoutineAt(uint32_t address) {
    return reinterpret_cast<Function*>(address);
}

inline void Service() { RoutineAt<void()>(STOCK_SERVICE)(); }
inline void Delay(uint32_t ticks) { RoutineAt<void(uint32_t)>(STOCK_DELAY)(ticks); }
inline int VPrint(char* buffer, uint32_t size, const char* format, va_list arguments) {
    return RoutineAt<int(char*, uint32_t, const char*, va_list)>(STOCK_PRINT)(buffer, size, format, arguments);
}

// The print routine with its arguments in an array of words: on this ABI a va_list is
// just the address of the next argument word.
inline int PrintWords(char* buffer, uint32_t size, const char* format, const uint32_t* arguments) {
    return RoutineAt<int(char*, uint32_t, const char*, const uint32_t*)>(STOCK_PRINT)(buffer, size, format, arguments);
}

inline int FlashInit(uint32_t argument) { return RoutineAt<int(uint32_t)>(STOCK_FLASH_INIT)(argument); }
inline int OspiCommand(void* handle, void* record, uint32_t timeout) {
    return RoutineAt<int(void*, void*, uint32_t)>(STOCK_OSPI_COMMAND)(handle, record, timeout);
}
inline int OspiReceive(void* handle, uint8_t* buffer, uint32_t timeout) {
    return RoutineAt<int(void*, uint8_t*, uint32_t)>(STOCK_OSPI_RECEIVE)(handle, buffer, timeout);
}
inline int OspiTransmit(void* handle, const uint8_t* buffer, uint32_t timeout) {
    return RoutineAt<int(void*, const uint8_t*, uint32_t)>(STOCK_OSPI_TRANSMIT)(handle, buffer, timeout);
}
inline int FlashStatusRead(void* handle, uint8_t* status) {
    return RoutineAt<int(void*, uint8_t*)>(STOCK_FLASH_STATUS_READ)(handle, status);
}
inline int FlashStatusWrite(void* handle, uint32_t value) {
    return RoutineAt<int(void*, uint32_t)>(STOCK_FLASH_STATUS_WRITE)(handle, value);
}

// Stock RAM.
inline void* OspiHandle() { return reinterpret_cast<void*>(quillmark::contract::kStockOspiHandle); }
inline const volatile uint32_t& ButtonWord() {
    return *reinterpret_cast<const volatile uint32_t*>(quillmark::contract::kStockButtonWord);
}
inline const volatile uint32_t& CoreClockHz() {
    return *reinterpret_cast<const volatile uint32_t*>(quillmark::contract::kStockCoreClockWord);
}

// The two RGB565 frame buffers of 320 x 240 pixels; LTDC layer 1 shows one of them.
constexpr uint32_t kFrameBufferA = quillmark::contract::kStockFrameBufferA;
constexpr uint32_t kFrameBufferB = quillmark::contract::kStockFrameBufferB;
constexpr uint32_t kFrameBufferSize = quillmark::contract::kStockFrameBufferSize;

}  // namespace stock
#endif
