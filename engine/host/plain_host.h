#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "host/report_host.h"

namespace velgor {

// A host with no window around it: the range texts are fixed, there is no
// indicator to show and no event to pump, and no user to ask for an
// interruption; by default none is asked for, and a subclass may ask for
// one (the command's, when a write has failed). Subclasses say where the
// report goes.
class PlainHost : public ReportHost {
  public:
    PlainHost(std::string start, std::string last)
        : start_(std::move(start)), last_(std::move(last)) {}

    std::string StartText() const override { return start_; }
    std::string EndText() const override { return last_; }
    void SetIndicatorText(std::string_view /*text*/) override {}
    void SetIndicatorVisible(bool /*visible*/) override {}
    std::string InterruptionRequest() const override { return "0"; }
    void SetInterruptionRequest(std::string_view /*digit*/) override {}
    void PumpEvents() override {}
    bool HandlesEvents() const override { return false; }

  private:
    std::string start_;
    std::string last_;
};

// A plain host that collects the whole report in a string.
class StringHost final : public PlainHost {
  public:
    explicit StringHost(std::string start = "", std::string last = "")
        : PlainHost(std::move(start), std::move(last)) {}
    void AppendToReport(std::string_view text) override { report.append(text); }
    std::string report;
};

}  // namespace velgor
