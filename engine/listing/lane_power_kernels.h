#pragma once

#include <cstddef>

#include "listing/lane_powers.h"

namespace velgor::lane_kernels {

// RunPowers for each kind of lanes; each file of an instruction set
// defines its own, and only where it can be built.
void RunPlain(ModulusKind kind, const PowerColumns& columns, std::size_t count);
#if defined(__x86_64__)
void RunSse2(ModulusKind kind, const PowerColumns& columns, std::size_t count);
void RunAvx2(ModulusKind kind, const PowerColumns& columns, std::size_t count);
void RunAvx512(ModulusKind kind, const PowerColumns& columns, std::size_t count);
#endif

}  // namespace velgor::lane_kernels
