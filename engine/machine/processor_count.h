#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velgor {

// The processors this process may run on: those of its affinity mask
// (taskset, a cgroup's cpuset), fewer where a cgroup's CPU quota allows
// less time than that. At least 1.
unsigned UsableProcessors();

// What handing the report on costs the joining thread: next to nothing
// (/dev/null), or a copy of every byte (a pipe and its reader, a file, the
// window's text box).
enum class Destination { Free, Copies };

// How many workers a run takes on `processors`. The joining thread mostly
// waits for them, so where the destination is free every processor lists:
// 999999999 on four took 4.7 s with four workers, 5.8 s with three and 7.8 s
// with two. Where the joining thread (and a pipe's reader) copy the bytes,
// one processor is left to them: a worker that shares a processor with them
// loses its caches to the copy, and on four processors into a pipe three
// workers took 4.4 s, four 6.9 s. Two from two processors on, where they
// list about twice as fast as one thread; one, that is no workers, on a
// single processor.
unsigned WorkersFor(unsigned processors, Destination destination = Destination::Copies);

// The processors' worth of time that a cgroup's cpu.max text ("QUOTA
// PERIOD", or "max PERIOD" for none) allows; empty for no quota or a text
// that does not read.
std::optional<double> CpuQuota(std::string_view cpuMax);

// The CPU quota of the cgroup that /proc/self/cgroup's text names, read
// through `read` (a file's text, empty when it cannot be read): cpu.max in
// the unified hierarchy, or cpu.cfs_quota_us and cpu.cfs_period_us of the
// cpu controller in version 1; empty for none.
std::optional<double> CgroupCpuQuota(std::string_view procSelfCgroup,
                                     const std::function<std::string(const std::string&)>& read);

}  // namespace velgor
