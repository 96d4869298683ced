#pragma once

#include "host/report_host.h"

namespace velgor::reference {

// The range run done the slow, literal way: every checkpoint in every
// iteration of the four search loops, the event pump once per number and
// once per outer root, trial division by every whole number, and every piece
// appended to the host by itself. For whole, non-negative ranges only. The
// engine must leave exactly what this leaves, whatever the pumps do.
void LiteralRun(ReportHost& host);

}  // namespace velgor::reference
