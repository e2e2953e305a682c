#pragma once
// Runs a procedure on a thread of its own, so that the window keeps painting while the
// vendor library works. Until the procedure ends the window's thread takes no user input
// (input waits, as it would for a window whose thread is blocked), and the procedure
// reaches the window only through `host` and `progress`, called in the window's thread.
// A failure of the procedure leaves this function in the window's thread.
#include <functional>

#include "ProcedureHost.h"
#include "VendorProgress.h"

class QObject;

void RunProcedureOffWindowThread(const std::function<void(quillmark::ProcedureHost&)>& procedure,
                                 quillmark::ProcedureHost& host, quillmark::VendorProgressListener& progress,
                                 QObject& window);
