#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace velgor {

class ReportDocument;

// How large the report in `document` may grow on the disk that holds its
// block file: what the file holds of it already, and the disk's free space
// less the margin (FreeBytesForReport). The part of the report not yet
// written (blocks in memory, stretches on their way) takes its room from
// that free space later, so it counts against it now. Measured as the
// report grows, the rule leaves the margin free however many reports and
// programs fill the disk together.
std::uint64_t DiskLimitForReport(const ReportDocument& document);
// The same for a file system with `freeBytes` of `totalBytes` free.
std::uint64_t DiskLimitForReport(const ReportDocument& document, std::uint64_t freeBytes,
                                 std::uint64_t totalBytes);

// What memory the process can still take: the physical memory (0 when
// unknown), and what its address-space limit and its cgroups' memory.max
// leave beside what it uses now (the largest value when there is no limit).
struct MemoryRoom {
    std::uint64_t physicalBytes = 0;
    std::uint64_t addressSpaceLeft = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t cgroupLeft = std::numeric_limits<std::uint64_t>::max();
};
MemoryRoom MeasureMemoryRoom();

// The report box's size limit in bytes of report text, for a report whose
// blocks go to a file on a file system that can take `diskBytes` more for
// it, or, without that figure, for one held in memory; reads
// VELGOR_REPORT_LIMIT_MB (megabytes, 1 MB = 1,048,576 bytes) and measures
// the memory room.
std::size_t ReportBoxLimitBytes(std::optional<std::uint64_t> diskBytes);

// The rule behind it, on given figures. In memory the limit is
// RequestedOrQuarterMemoryBytes below, and at most a third of what the
// address-space limit and the cgroups leave (the text, and a copy for saving
// or the clipboard beside it). On disk it is the disk's room, capped by the
// variable where set; memory bounds it only through the block index, which
// takes about 64 bytes per 64 KB block.
std::size_t ReportBoxLimitBytes(const char* envValue, const MemoryRoom& room,
                                std::optional<std::uint64_t> diskBytes);

// The largest selection the report box copies to the clipboard, which
// holds it about three times over (UTF-16, and UTF-8 for each paste): a
// sixteenth of the physical memory.
std::size_t ClipboardLimitBytes();
std::size_t ClipboardLimitBytes(std::uint64_t physicalBytes);

// The in-memory limit before the address space and the cgroups bound it:
// the megabytes VELGOR_REPORT_LIMIT_MB asks for, else a quarter of the
// machine's physical memory, so that a long run fills a budget instead of
// exhausting the machine, and the copy that saving takes and a selection
// on the clipboard still fit beside it. For a given environment value
// (null when the variable is unset) and physical memory (0 when unknown).
//
// A usable value is a whole number of megabytes from 1 upwards, written as
// decimal digits only. Anything else (empty, 0, a sign, blanks, a fraction,
// trailing text, a number whose bytes do not fit in 64 bits) is ignored and
// the default applies. Unknown physical memory counts as 2 GB.
//
// Either way the result is at most PTRDIFF_MAX / 2: no single buffer can be
// larger than PTRDIFF_MAX bytes, and the box needs room beside its text for
// the line index. This only bites on 32-bit systems (1 GB there).
std::size_t RequestedOrQuarterMemoryBytes(const char* envValue, std::uint64_t physicalBytes);

}  // namespace velgor
