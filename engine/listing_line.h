#pragma once

#include "number_slots.h"
#include "report_buffer.h"
#include "run_state.h"

namespace velgor {

// Writes the listing line of the matching sum a² + b² + c² + d² held in the
// run state: the blank line and label that open a new group, or the filler,
// then the non-zero squares and roots.
void AppendListingLine(RunState& state, ReportBuffer& out, const NumberSlots& slots);

}  // namespace velgor
