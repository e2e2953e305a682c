#pragma once
// A call handed to Qt's event queue by one thread and run by the window's thread.
// Qt is not built with ThreadSanitizer, so the lock of its queue is invisible to it; in
// such a build the call marks the hand-over itself: released when the queue's slot object
// takes it in (the last write of the posting thread), acquired before it is first read.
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

    void operator()() {
        MarkTakenOver();
        FCall();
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
