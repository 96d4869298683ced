#include "report_limit.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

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

}  // namespace

std::size_t ReportLimitBytes(const char* envValue, std::uint64_t physicalBytes) {
    const std::uint64_t physical = physicalBytes == 0 ? kAssumedPhysicalBytes : physicalBytes;
    const std::uint64_t wanted = RequestedBytes(envValue).value_or(physical / 4);
    return static_cast<std::size_t>(std::min(wanted, kAddressSpaceCap));
}

std::size_t ReportLimitBytes() {
    return ReportLimitBytes(std::getenv("VELGOR_REPORT_LIMIT_MB"), PhysicalMemoryBytes());
}

std::size_t ClipboardLimitBytes(std::uint64_t physicalBytes) {
    const std::uint64_t physical = physicalBytes == 0 ? kAssumedPhysicalBytes : physicalBytes;
    return static_cast<std::size_t>(std::min(physical / 16, kAddressSpaceCap));
}

std::size_t ClipboardLimitBytes() {
    return ClipboardLimitBytes(PhysicalMemoryBytes());
}

}  // namespace velgor
