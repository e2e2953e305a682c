#pragma once
#include "FlashAdaptation.h"

// The fitted chip's identification and adaptation flags (C name: the device model reads it).
extern "C" TFlashInfo FlashInfo;
