#include <stdint.h>
#include <string.h>

// Bounds of the zero-filled RAM block, from the linker script.
extern "C" uint8_t PayloadZeroRamStart[];
extern "C" uint8_t PayloadZeroRamEnd[];

// Gives the payload zero-initialised RAM; called by DataInitHook before the stock
// firmware's own start-up continues.
extern "C" void ClearPayloadRam() {
    memset(PayloadZeroRamStart, 0, static_cast<size_t>(PayloadZeroRamEnd - PayloadZeroRamStart));
}
