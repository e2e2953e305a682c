#include "VendorProgress.h"

namespace quillmark {

namespace {
VendorProgressListener* currentListener = nullptr;
}

ScopedVendorProgressListener::ScopedVendorProgressListener(VendorProgressListener& listener)
    : FPrevious(currentListener) {
    currentListener = &listener;
}

ScopedVendorProgressListener::~ScopedVendorProgressListener() { currentListener = FPrevious; }

VendorProgressListener* CurrentVendorProgressListener() { return currentListener; }

}  // namespace quillmark
