#pragma once
// A procedure host that records everything the upload procedure tells it, in order: log
// lines as they are, the other events in angle brackets.
#include <string>
#include <vector>

#include "ProcedureHost.h"

namespace quillmark::test {

class UploadRecordingHost : public ProcedureHost {
public:
    void Log(const std::string& line) override { events.push_back(line); }
    void SetBusy(bool busy) override { events.push_back(busy ? "<busy>" : "<idle>"); }
    void ShowInformation(const std::string& text) override { events.push_back("<box " + text + ">"); }
    std::vector<std::string> events;
};

}  // namespace quillmark::test
