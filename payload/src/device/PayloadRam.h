#pragma once
// Placement in the payload's two fixed RAM blocks. Ordinary zero-initialised objects
// go to the block DataInitHook clears at every start of the stock firmware; objects
// marked PAYLOAD_NOINIT go to the small block that is never cleared, so they must be
// written before they are read.
#define PAYLOAD_NOINIT __attribute__((section(".noinit")))
