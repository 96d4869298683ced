/*
 * Adjusts the process limits at start and turns one that is too low into a message. The raise
 * comes before the check, so the open files are judged by the limit then in force.
 */
#include "startup_limits.h"

#include <sys/resource.h>

#include <csignal>

namespace velgor {

namespace {

constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;

std::uint64_t SoftLimit(int resource) {
    rlimit limit{};
    // A limit that cannot be read counts as none and so passes the check.
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return RLIM_INFINITY;
    }
    return limit.rlim_cur;
}

void RaiseOpenFiles() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // Raising the soft limit up to the hard one needs no privilege.
        limit.rlim_cur = limit.rlim_max;
        (void)setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

std::string LimitProblem(std::uint64_t addressSpace, std::uint64_t openFiles) {
    // Only the first problem is reported. A limit of 256 MB gives a message naming 320 and 256.
    if (addressSpace < kLeastAddressSpace) {
        return "velgor: Zu wenig Adressraum: Das Fenster braucht mindestens " +
               std::to_string(kLeastAddressSpace / kMegabyte) + " MB, erlaubt sind " +
               std::to_string(addressSpace / kMegabyte) + " MB (ulimit -v).\n";
    }
    if (openFiles < kLeastOpenFiles) {
        return "velgor: Zu wenige offene Dateien erlaubt: Das Fenster braucht mindestens " +
               std::to_string(kLeastOpenFiles) + ", erlaubt sind " + std::to_string(openFiles) +
               " (ulimit -n).\n";
    }
    return {};
}

std::string PrepareProcessLimits() {
    (void)std::signal(SIGXFSZ, SIG_IGN);
    RaiseOpenFiles();
    return LimitProblem(SoftLimit(RLIMIT_AS), SoftLimit(RLIMIT_NOFILE));
}

}  // namespace velgor
