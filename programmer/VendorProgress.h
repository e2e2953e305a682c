#pragma once
// Lets a front end follow the progress that the vendor library reports through the
// connection's display callbacks. The library calls plain C functions without a context,
// so the one listener is process-wide; everything runs in one thread.
#include <cstdint>

namespace quillmark {

class VendorProgressListener {
public:
    virtual ~VendorProgressListener() = default;
    // The library starts a new progress bar.
    virtual void ProgressStarted() = 0;
    // The library's bar stands at `current` of `total`.
    virtual void ProgressAdvanced(std::int32_t current, std::int32_t total) = 0;
};

// Installs a listener for its own lifetime and restores the previous one afterwards.
class ScopedVendorProgressListener {
public:
    explicit ScopedVendorProgressListener(VendorProgressListener& listener);
    ~ScopedVendorProgressListener();
    ScopedVendorProgressListener(const ScopedVendorProgressListener&) = delete;
    ScopedVendorProgressListener& operator=(const ScopedVendorProgressListener&) = delete;

private:
    VendorProgressListener* FPrevious;
};

// The listener installed now, or null.
VendorProgressListener* CurrentVendorProgressListener();

}  // namespace quillmark
