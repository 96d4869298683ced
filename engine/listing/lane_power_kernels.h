#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/lane_powers.h"
#include "listing/lane_roots.h"

namespace velgor::lane_kernels {

// RunPowers and RunRoots for each kind of lanes; each file of an
// instruction set defines its own, and only where it can be built.
void RunPlain(ModulusKind kind, const PowerColumns& columns, std::size_t count);
void RootsPlain(std::uint32_t m, std::uint32_t a, const RootColumns& columns, std::size_t count);
#if defined(__x86_64__)
void RunSse2(ModulusKind kind, const PowerColumns& columns, std::size_t count);
void RunAvx2(ModulusKind kind, const PowerColumns& columns, std::size_t count);
void RunAvx512(ModulusKind kind, const PowerColumns& columns, std::size_t count);
void RootsSse2(std::uint32_t m, std::uint32_t a, const RootColumns& columns, std::size_t count);
void RootsAvx2(std::uint32_t m, std::uint32_t a, const RootColumns& columns, std::size_t count);
void RootsAvx512(std::uint32_t m, std::uint32_t a, const RootColumns& columns, std::size_t count);
#endif

}  // namespace velgor::lane_kernels
