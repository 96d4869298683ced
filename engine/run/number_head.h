#pragma once

#include <string>

#include "host/report_host.h"
#include "text/report_buffer.h"

namespace velgor {

// Names n in the running indicator and appends the head of its block: the
// number text and " = ", for n > 1 the prime factors of the whole number
// nearest to n (which must fit 32 bits), a line break, "        = Summe
// von" and a line break.
void AppendNumberHead(double n, ReportHost& host, ReportBuffer& out);

// The same head without the indicator, for a text made ahead of the run.
void AppendNumberHeadText(double n, ReportBuffer& out);

}  // namespace velgor
