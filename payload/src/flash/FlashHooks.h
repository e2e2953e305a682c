#pragma once
#include "FlashAdaptation.h"

// The fitted chip's identification and adaptation flags and their check value (C names:
// the device model reads them).
extern "C" TFlashInfo FlashInfo;
extern "C" uint32_t FlashInfoCheck;

// FlashInfo once a probe of this power cycle has filled it; before that (the RAM holds
// what power-on left there) an identification of zeros with every flag clear.
const TFlashInfo& ProbedFlashInfo();
