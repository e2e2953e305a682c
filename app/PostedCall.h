#pragma once
// A call handed to Qt's event queue by one thread and run by the window's thread.
// Qt is not built with ThreadSanitizer, so the lock of its queue and the reference count
// of its slot object are invisible to it; in such a build the call marks the hand-overs
// itself: released when the queue's slot object takes it in (the last write of the posting
// thread) and acquired before it runs; released after it ran and acquired before it is
// destroyed, which may happen in the posting thread.
#include <functional>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

class PostedCall {
public:
    explicit PostedCall(std::function<void()> call) : FCall(std::move(call)) {}
    PostedCall(PostedCall&& other) noexcept : FCall(std::move(other.FCall)) { MarkHandedOver(); }
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;
    PostedCall& operator=(PostedCall&&) = delete;
    ~PostedCall() { MarkTakenOver(); }

    void operator()() {
        MarkTakenOver();
        FCall();
        MarkHandedOver();
    }

private:
#if defined(__SANITIZE_THREAD__)
    static void MarkHandedOver() { __tsan_release(&FHandOver); }
    static void MarkTakenOver() { __tsan_acquire(&FHandOver); }
    static inline char FHandOver = 0;
#else
    static void MarkHandedOver() {}
    static void MarkTakenOver() {}
#endif

    std::function<void()> FCall;
};
