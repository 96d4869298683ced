#include "report_limit.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "document/block_file.h"
#include "document/report_document.h"

namespace velgor {

namespace {

constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
constexpr std::uint64_t kAssumedPhysicalBytes = std::uint64_t{2} << 30;
constexpr std::uint64_t kAddressSpaceCap = std::numeric_limits<std::ptrdiff_t>::max() / 2;

// The limit that the environment value asks for, if it is usable.
std::optional<std::uint64_t> RequestedBytes(const char* envValue) {
    if (envValue == nullptr) {
        return std::nullopt;
    }
    const char* end = envValue + std::strlen(envValue);
    std::uint64_t megabytes = 0;
    // from_chars accepts neither blanks nor a sign, which is what we want.
    const auto [stop, error] = std::from_chars(envValue, end, megabytes);
    if (error != std::errc{} || stop != end || megabytes == 0 ||
        megabytes > std::numeric_limits<std::uint64_t>::max() / kMegabyte) {
        return std::nullopt;
    }
    return megabytes * kMegabyte;
}

std::uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    const auto wholePages = static_cast<std::uint64_t>(pages);
    const auto pageBytes = static_cast<std::uint64_t>(pageSize);
    if (wholePages > std::numeric_limits<std::uint64_t>::max() / pageBytes) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return wholePages * pageBytes;
}

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
// A report on disk costs memory only for its block index: a 64 KB block's
// entry and its prefix sums are well under 64 bytes.
constexpr std::uint64_t kReportBytesPerIndexByte = (std::uint64_t{64} << 10) / 64;

std::uint64_t Left(std::uint64_t limit, std::uint64_t used) {
    return limit > used ? limit - used : 0;
}

std::uint64_t AddressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kNoLimit;
    }
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return Left(limit.rlim_cur, pages * static_cast<std::uint64_t>(std::max(pageSize, 1L)));
}

// A cgroup file's value: a number, or "max".
std::optional<std::uint64_t> CgroupValue(const std::string& path) {
    std::ifstream file(path);
    std::string word;
    if (!(file >> word) || word == "max") {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || stop != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

// The least that the cgroups from `path` up to their root leave below their
// limit, with the limit and usage files named as in that cgroup version.
std::uint64_t CgroupLeft(std::string path, const std::string& root, const char* limitFile,
                         const char* usageFile) {
    std::uint64_t least = kNoLimit;
    while (!path.empty()) {
        const std::string directory = root + path;
        const auto max = CgroupValue(directory + "/" + limitFile);
        const auto current = CgroupValue(directory + "/" + usageFile);
        if (max.has_value()) {
            least = std::min(least, Left(*max, current.value_or(0)));
        }
        path.resize(path.rfind('/'));
    }
    return least;
}

// What this process's cgroups leave below their memory limits: memory.max
// in cgroup v2, memory.limit_in_bytes in v1 (its "no limit" is a number so
// large that it never binds).
std::uint64_t CgroupLeft() {
    std::ifstream membership("/proc/self/cgroup");
    std::string line;
    std::uint64_t least = kNoLimit;
    while (std::getline(membership, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos ||
            line.size() <= second + 1 || line[second + 1] != '/') {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            least =
                std::min(least, CgroupLeft(path, "/sys/fs/cgroup", "memory.max", "memory.current"));
        } else if (controllers == "memory") {
            least = std::min(least, CgroupLeft(path, "/sys/fs/cgroup/memory",
                                               "memory.limit_in_bytes", "memory.usage_in_bytes"));
        }
    }
    return least;
}

}  // namespace

std::uint64_t DiskLimitForReport(const ReportDocument& document, std::uint64_t freeBytes,
                                 std::uint64_t totalBytes) {
    const BlockFile* file = document.File();
    struct stat about {};
    if (file == nullptr || fstat(file->Descriptor(), &about) != 0) {
        return 0;
    }
    // Edited blocks are written again at the file's end, so the file may
    // hold more than the report; what it keeps for undo counts, since the
    // history gives it up for the report.
    const std::uint64_t onDisk =
        std::min<std::uint64_t>(std::uint64_t{document.Size()} + document.BytesCutOut(),
                                static_cast<std::uint64_t>(about.st_size));
    const std::uint64_t room = FreeBytesForReport(freeBytes, totalBytes);
    return room > kNoLimit - onDisk ? kNoLimit : onDisk + room;
}

std::uint64_t DiskLimitForReport(const ReportDocument& document) {
    struct statvfs about {};
    if (document.File() == nullptr || fstatvfs(document.File()->Descriptor(), &about) != 0) {
        return 0;
    }
    const auto unit = static_cast<std::uint64_t>(about.f_frsize);
    return DiskLimitForReport(document, static_cast<std::uint64_t>(about.f_bavail) * unit,
                              static_cast<std::uint64_t>(about.f_blocks) * unit);
}

MemoryRoom MeasureMemoryRoom() {
    return {PhysicalMemoryBytes(), AddressSpaceLeft(), CgroupLeft()};
}

std::size_t ReportBoxLimitBytes(const char* envValue, const MemoryRoom& room,
                                std::optional<std::uint64_t> diskBytes) {
    const std::uint64_t memoryThird = std::min(room.addressSpaceLeft, room.cgroupLeft) / 3;
    std::uint64_t limit = 0;
    if (diskBytes.has_value()) {
        const std::uint64_t indexCap = memoryThird > kNoLimit / kReportBytesPerIndexByte
                                           ? kNoLimit
                                           : memoryThird * kReportBytesPerIndexByte;
        limit = std::min({*diskBytes, RequestedBytes(envValue).value_or(kNoLimit), indexCap});
    } else {
        limit = std::min<std::uint64_t>(RequestedOrQuarterMemoryBytes(envValue, room.physicalBytes),
                                        memoryThird);
    }
    return static_cast<std::size_t>(std::min(limit, kAddressSpaceCap));
}

std::size_t ReportBoxLimitBytes(std::optional<std::uint64_t> diskBytes) {
    return ReportBoxLimitBytes(std::getenv("VELGOR_REPORT_LIMIT_MB"), MeasureMemoryRoom(),
                               diskBytes);
}

std::size_t RequestedOrQuarterMemoryBytes(const char* envValue, std::uint64_t physicalBytes) {
    const std::uint64_t physical = physicalBytes == 0 ? kAssumedPhysicalBytes : physicalBytes;
    const std::uint64_t wanted = RequestedBytes(envValue).value_or(physical / 4);
    return static_cast<std::size_t>(std::min(wanted, kAddressSpaceCap));
}

std::size_t ClipboardLimitBytes(std::uint64_t physicalBytes) {
    const std::uint64_t physical = physicalBytes == 0 ? kAssumedPhysicalBytes : physicalBytes;
    return static_cast<std::size_t>(std::min(physical / 16, kAddressSpaceCap));
}

std::size_t ClipboardLimitBytes() {
    return ClipboardLimitBytes(PhysicalMemoryBytes());
}

}  // namespace velgor
