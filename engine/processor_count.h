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

// How many workers a run takes on `processors`: the texts are joined in
// order, so one worker that loses its processor holds the others up until
// an idle one lists its unit again; three quarters of the processors less
// the joining one leave room for the rest of the machine. Two on two or
// three processors, where they list large numbers about twice as fast as
// one thread; one, that is no workers, on a single processor.
unsigned WorkersFor(unsigned processors);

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
