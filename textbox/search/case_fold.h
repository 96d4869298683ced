#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace velgor {

// The case folding of a search that ignores case: ASCII letters and the
// German umlauts, each to its small letter. Both keep their length (an
// umlaut's capital and small letter differ only in the second of their two
// UTF-8 bytes), so a position in folded text is the same in the text.
void FoldCase(const char* in, std::size_t count, char* out);
std::string FoldCase(std::string_view text);

// Whether folding can change whether `needle` matches: only when it holds a
// letter that folding makes, or that it folds. A needle of digits, spaces
// and signs (" 12345 =") is then searched as it is, at the speed of memmem.
bool FoldingMatters(std::string_view needle);

// Where a search for `needle` looks first: a stretch of at most
// kAnchorBytes that holds no byte folding makes or changes (any, when not
// `folding`), with as few spaces as may be, as (offset, length). Where the
// (folded) needle matches, the text holds that stretch as it is. glibc's
// memmem takes a short stretch five times as fast as a report's whole
// line, and runs of spaces, of which a report is full, slow it down most.
inline constexpr std::size_t kAnchorBytes = 12;
std::pair<std::size_t, std::size_t> AnchorOf(std::string_view needle, bool folding);

}  // namespace velgor
