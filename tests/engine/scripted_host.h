#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/report_host.h"
#include "text/number_text.h"

namespace velgor::testing {

// A stand-in for the window: plain fields, a report string, a log of what
// the indicator was told, and a script that runs at every event pump as the
// user's clicks would.
class ScriptedHost : public ReportHost {
  public:
    std::string start = "100";
    std::string last = "105";
    std::string report;
    std::string tag = "0";
    std::string indicatorText;
    bool indicatorVisible = false;
    std::vector<std::string> indicatorLog;  // texts, and "show" / "hide"
    int pumps = 0;
    // Runs at every pump, after `pumps` has counted it.
    std::function<void(ScriptedHost&)> onPump;

    // What the "unterbrechen" button does.
    void ClickInterrupt() {
        if (FieldValue(tag) == 0) {
            tag = "1";
        }
    }

    std::string StartText() const override { return start; }
    std::string EndText() const override { return last; }
    void AppendToReport(std::string_view text) override { report.append(text); }
    void SetIndicatorText(std::string_view text) override {
        indicatorText = text;
        indicatorLog.emplace_back(text);
    }
    void SetIndicatorVisible(bool visible) override {
        indicatorVisible = visible;
        indicatorLog.emplace_back(visible ? "show" : "hide");
    }
    std::string InterruptionRequest() const override { return tag; }
    void SetInterruptionRequest(std::string_view digit) override { tag = digit; }
    void PumpEvents() override {
        ++pumps;
        if (onPump) {
            onPump(*this);
        }
    }
};

}  // namespace velgor::testing
