/*
 * Holds the current listener in one pointer that scoped objects swap and restore, so nested scopes
 * must end in reverse order of their creation.
 */
#include "VendorProgress.h"

namespace quillmark {

namespace {
VendorProgressListener* currentListener = nullptr;
}

ScopedVendorProgressListener::ScopedVendorProgressListener(VendorProgressListener& listener)
    : previous_(currentListener) {
    currentListener = &listener;
}

ScopedVendorProgressListener::~ScopedVendorProgressListener() { currentListener = previous_; }

VendorProgressListener* CurrentVendorProgressListener() { return currentListener; }

}  // namespace quillmark
