#pragma once

#include <cstdint>
#include <string>

namespace velgor {

// The least address space (RLIMIT_AS) the window starts and works in: a run
// of 1..3000, its context menu and a save of its report needed 250 MB under
// a virtual X server, and below that Qt's threads and images fail, its
// raster painting waiting for ever. A quarter more for other screens,
// styles and fonts.
constexpr std::uint64_t kLeastAddressSpace = std::uint64_t{320} << 20;

// The least open files (RLIMIT_NOFILE) the window works with: the same run,
// menu and save held 25 descriptors at most (the X connection, the block
// file, an eventfd for each of Qt's event loops and the save dialog's), and
// an edit's undo file and the clipboard take more.
constexpr std::uint64_t kLeastOpenFiles = 64;

// Readies the process limits before the toolkit starts its threads: SIGXFSZ
// is ignored, so that a write past RLIMIT_FSIZE fails with EFBIG and is
// reported like any failed write; the soft limit of open files is raised to
// the hard one. Returns the German message for a limit the window cannot
// work under, empty when it can.
std::string PrepareProcessLimits();

// The rule on given soft limits (RLIM_INFINITY for none), as checked after
// the raise.
std::string LimitProblem(std::uint64_t addressSpace, std::uint64_t openFiles);

}  // namespace velgor
