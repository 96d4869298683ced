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
// (/dev/null), a copy of every byte (a file, the window's text box), or a
// copy into a pipe whose reader copies every byte again.
enum class Destination { Free, Copies, Pipe };

// The most workers a run into a pipe takes. The joining thread and the
// reader pass about 2-4 GB/s through it, what six or so workers list, so
// more only sleep on a full ring and wake to take processors from those
// two: 999999999 into a pipe took 0.93-0.95 times as long with 6 or 8
// workers as with 14, its slowest run 1.2 times its fastest against 1.57;
// 2147483647, slower to list, took as long with 6, 8, 10 or 14.
inline constexpr unsigned kMostWorkersIntoAPipe = 8;

// How many workers a run takes on `processors`. The joining thread mostly
// waits for them, so where the destination is free every processor lists:
// 999999999 on four took 4.7 s with four workers, 5.8 s with three and 7.8 s
// with two. Where the joining thread (and a pipe's reader) copy the bytes,
// one processor is left to them: a worker that shares a processor with them
// loses its caches to the copy, and on four processors into a pipe three
// workers took 4.4 s, four 6.9 s. Two from two processors on, where they
// list about twice as fast as one thread; one, that is no workers, on a
// single processor. Into a pipe at most kMostWorkersIntoAPipe.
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
