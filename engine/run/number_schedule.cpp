#include "run/number_schedule.h"

#include <optional>
#include <string>

#include "run/number_head.h"
#include "text/number_text.h"

namespace velgor {

namespace {

bool Requested(const ReportHost& host) {
    if (const std::optional<bool> flag = host.InterruptionFlag()) {
        return *flag;
    }
    const std::string request = host.InterruptionRequest();
    // "0" is by far the most common answer; anything else is read as a number.
    return request != "0" && FieldValue(request) == 1;
}

}  // namespace

bool PassCheckpoint(ReportHost& host) {
    if (!Requested(host)) {
        return true;
    }
    host.SetInterruptionRequest("0");
    host.SetIndicatorVisible(false);
    return false;
}

void NumberSchedule::Name(double n) {
    NameNumber(host_, n);
    n_ = n;
    end_ = std::sqrt(n);
}

}  // namespace velgor
