/*
 * Hands the prime columns, with m and a unchanged, to the root kernel of the requested lanes,
 * which must be a kind this processor runs.
 */
#include "listing/lane_roots.h"

#include "listing/lane_power_kernels.h"

namespace velgor {

void RunRoots(std::uint32_t m, std::uint32_t a, const RootColumns& columns, std::size_t count,
              PowerLanes lanes) {
    switch (lanes) {
#if defined(__x86_64__)
        case PowerLanes::Avx512:
            lane_kernels::RootsAvx512(m, a, columns, count);
            return;
        case PowerLanes::Avx2:
            lane_kernels::RootsAvx2(m, a, columns, count);
            return;
        case PowerLanes::Sse2:
            lane_kernels::RootsSse2(m, a, columns, count);
            return;
#endif
        // Serves Plain, and any kind at all where the x86-64 kernels are not built.
        default:
            lane_kernels::RootsPlain(m, a, columns, count);
            return;
    }
}

}  // namespace velgor
