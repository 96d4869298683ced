#pragma once

#include <string>

namespace velgor {

// The whole report of a range, as a run from an empty report leaves it;
// empty for a refused range.
std::string ReportOf(std::string start, std::string last);

}  // namespace velgor
