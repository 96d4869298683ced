/*
 * Works out how many processors the process may use and how many workers to run on them. The
 * affinity mask gives the starting count, and a CPU quota found through the process's cgroup text
 * can only lower it. The quota search takes its file reader as a parameter, so its parsing does
 * not depend on real files; a missing or unreadable quota leaves the affinity count as it is.
 */
#include "machine/processor_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace velgor {

namespace {

// Moves the view past the number only on success, so the caller can check the separator that
// follows. Leading blanks are not skipped.
std::optional<long long> ReadWhole(std::string_view& text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

unsigned AffinityCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    // Reached when the mask cannot be read, as when the kernel's mask is larger than cpu_set_t;
    // hardware_concurrency may itself return 0.
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

}  // namespace

std::optional<double> CpuQuota(std::string_view cpuMax) {
    const std::optional<long long> quota = ReadWhole(cpuMax);
    // "max" fails to read as a number and version 1's -1 is not positive, so both mean no quota;
    // "150000 100000" gives 1.5.
    if (!quota || *quota <= 0 || cpuMax.empty() || cpuMax.front() != ' ') {
        return std::nullopt;
    }
    cpuMax.remove_prefix(1);
    const std::optional<long long> period = ReadWhole(cpuMax);
    if (!period || *period <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(*quota) / static_cast<double>(*period);
}

unsigned WorkersFor(unsigned processors, Destination destination) {
    if (processors < 2) {
        return 1;
    }
    if (destination == Destination::Free) {
        return processors;
    }
    // Two processors still get two workers; sixteen give 15, cut to 8 for a pipe.
    const unsigned copying = std::max(processors - 1, 2u);
    return destination == Destination::Pipe ? std::min(copying, kMostWorkersIntoAPipe) : copying;
}

std::optional<double> CgroupCpuQuota(std::string_view procSelfCgroup,
                                     const std::function<std::string(const std::string&)>& read) {
    // Lines "ID:CONTROLLERS:PATH"; the unified hierarchy has no controllers.
    while (!procSelfCgroup.empty()) {
        const std::size_t end = std::min(procSelfCgroup.find('\n'), procSelfCgroup.size());
        const std::string_view line = procSelfCgroup.substr(0, end);
        // The last line may lack a line break, so the step past it is capped at what remains.
        procSelfCgroup.remove_prefix(std::min(end + 1, procSelfCgroup.size()));
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) {
            continue;
        }
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string path(line.substr(second + 1));
        // The root path would otherwise double the slash before the file name.
        if (path == "/") {
            path.clear();
        }
        if (controllers.empty()) {
            if (auto quota = CpuQuota(read("/sys/fs/cgroup" + path + "/cpu.max"))) {
                return quota;
            }
            continue;
        }
        // The added commas make the match a whole name, so "cpuset" or "cpuacct" alone does not
        // pass for "cpu".
        if (("," + std::string(controllers) + ",").find(",cpu,") == std::string::npos) {
            continue;
        }
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            const std::string dir = mount + path;
            std::string quota = read(dir + "/cpu.cfs_quota_us");
            // The file's closing line break must go before the period is joined on, as CpuQuota
            // accepts just a blank after the quota.
            while (!quota.empty() && (quota.back() == '\n' || quota.back() == ' ')) {
                quota.pop_back();
            }
            if (auto value = CpuQuota(quota + " " + read(dir + "/cpu.cfs_period_us"))) {
                return value;
            }
        }
    }
    return std::nullopt;
}

namespace {

std::string ReadFile(const std::string& name) {
    std::ifstream file(name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

unsigned UsableProcessors() {
    unsigned count = AffinityCount();
    if (const std::optional<double> quota =
            CgroupCpuQuota(ReadFile("/proc/self/cgroup"), ReadFile)) {
        // A quota of 1.5 processors still leaves room for a second thread
        // half the time; round up.
        const auto allowed = static_cast<unsigned>(std::ceil(*quota));
        count = std::min(count, std::max(allowed, 1u));
    }
    return count;
}

}  // namespace velgor
