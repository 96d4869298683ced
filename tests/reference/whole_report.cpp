/*
 * Runs the engine once over a host in memory, then moves the gathered text out without copying it.
 */
#include "whole_report.h"

#include <utility>

#include "host/plain_host.h"
#include "run/report_engine.h"

namespace velgor {

std::string ReportOf(std::string start, std::string last) {
    StringHost host(std::move(start), std::move(last));
    ReportEngine engine(host);
    engine.Run();
    return std::move(host.report);
}

}  // namespace velgor
