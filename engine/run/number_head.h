#pragma once

#include <string>

#include "host/report_host.h"
#include "text/report_buffer.h"

namespace velgor {

// The texts that frame one number's block of the report, wherever it is
// written: on the run's thread or ahead of it on a worker.

// Names n in the running indicator.
void NameNumber(ReportHost& host, double n);

// The head of n's block: the number text and " = ", for n > 1 the prime
// factors of the whole number nearest to n (which must fit 32 bits), a line
// break, "        = Summe von" and a line break.
void AppendNumberHead(double n, ReportBuffer& out);

// The line break that closes n's block, after its listing.
void AppendNumberEnd(ReportBuffer& out);

}  // namespace velgor
