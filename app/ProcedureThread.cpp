/*
 * Runs a procedure on a worker thread while the calling thread spins a local event loop, in which
 * the procedure's calls to the window are carried out. One adapter stands in for both the host and
 * the progress listener and turns each call into a blocking queued one. A failure is kept until
 * the worker has ended and is then thrown again for the caller.
 */
#include "ProcedureThread.h"

#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace {

// Passes every call of the procedure's thread on to the window's thread and waits for it.
class WindowThreadHost : public quillmark::ProcedureHost, public quillmark::VendorProgressListener {
public:
    WindowThreadHost(QObject& window, quillmark::ProcedureHost& host, quillmark::VendorProgressListener& progress)
        : FWindow(window), FHost(host), FProgress(progress) {}

    void Log(const std::string& line) override {
        InWindowThread([&] { FHost.Log(line); });
    }
    void SetBusy(bool busy) override {
        InWindowThread([&] { FHost.SetBusy(busy); });
    }
    void ShowInformation(const std::string& text) override {
        InWindowThread([&] { FHost.ShowInformation(text); });
    }
    void ProgressStarted() override {
        InWindowThread([&] { FProgress.ProgressStarted(); });
    }
    void ProgressAdvanced(std::int32_t current, std::int32_t total) override {
        InWindowThread([&] { FProgress.ProgressAdvanced(current, total); });
    }

private:
    template <typename Call>
    void InWindowThread(Call call) {
        // Waiting for the call keeps the arguments alive that the lambdas capture by reference.
        // Used from the window's own thread it would deadlock.
        QMetaObject::invokeMethod(&FWindow, call, Qt::BlockingQueuedConnection);
    }

    QObject& FWindow;
    quillmark::ProcedureHost& FHost;
    quillmark::VendorProgressListener& FProgress;
};

}  // namespace

void RunProcedureOffWindowThread(const std::function<void(quillmark::ProcedureHost&)>& procedure,
                                 quillmark::ProcedureHost& host, quillmark::VendorProgressListener& progress,
                                 QObject& window) {
    WindowThreadHost windowThread(window, host, progress);
    const quillmark::ScopedVendorProgressListener listening(windowThread);
    std::exception_ptr failure;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            procedure(windowThread);
        } catch (...) {
            // An exception that left the thread's function would end the program.
            failure = std::current_exception();
        }
    }));
    QEventLoop waiting;
    // Connected before the start, so that a procedure that ends at once is not missed.
    QObject::connect(thread.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    thread->start();
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    // The thread object may not be destroyed while its thread runs, and `failure` may be read only
    // after it has ended.
    thread->wait();
    if (failure) std::rethrow_exception(failure);
}
