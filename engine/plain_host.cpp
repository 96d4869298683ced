/*
 * Collects a run's appended text in a string through an in-memory host; the outcome is dropped, so
 * a refused range yields an empty string.
 */
#include "plain_host.h"

#include "report_engine.h"

namespace velgor {

namespace {

class StringHost final : public PlainHost {
  public:
    using PlainHost::PlainHost;
    void AppendToReport(std::string_view text) override { report.append(text); }
    std::string report;
};

}  // namespace

std::string ReportOf(std::string start, std::string last) {
    StringHost host(std::move(start), std::move(last));
    ReportEngine engine(host);
    engine.Run();
    // A member is not moved implicitly on return; without std::move the text would be copied.
    return std::move(host.report);
}

}  // namespace velgor
