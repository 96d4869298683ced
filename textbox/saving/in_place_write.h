#pragma once

#include <cstdint>

namespace velgor {

// Writes the first `bytes` of the file open as `from` over the file open as
// `to` (at its start, its offset 0), cuts that to the same length and
// flushes it to the disk: 0 or the errno. The room is asked for first
// (fallocate), so that a full disk or quota fails before a byte of the old
// text is overwritten; only an input/output error or a kill in the middle
// can leave a mix of both.
int WriteInPlace(int from, std::uint64_t bytes, int to);

}  // namespace velgor
