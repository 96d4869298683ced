/*
 * Turns ASCII capitals and the capital umlauts into their small letters byte for byte, and picks
 * out the part of a needle that this folding cannot touch. Folds is the shared test:
 * FoldingMatters and AnchorOf both ask it which bytes folding may make or change, so it has to
 * cover whatever FoldCase changes or yields.
 */
#include "search/case_fold.h"

#include <algorithm>
#include <cstring>

namespace velgor {

namespace {

constexpr unsigned char kUmlautLead = 0xC3;

// The second bytes of Ä, Ö, Ü; the small letters' are 0x20 higher.
bool IsCapitalUmlautTail(unsigned char byte) {
    return byte == 0x84 || byte == 0x96 || byte == 0x9C;
}

bool IsSmallUmlautTail(unsigned char byte) {
    return byte == 0xA4 || byte == 0xB6 || byte == 0xBC;
}

// Whether folding makes or changes the byte.
bool Folds(char c) {
    const auto byte = static_cast<unsigned char>(c);
    const bool letter = static_cast<unsigned char>((byte | 0x20) - 'a') < 26;
    // Tested without its lead byte, a tail also counts in other characters: the 0x9C that ends “
    // (E2 80 9C) is said to fold though FoldCase leaves it. That costs a search some speed but
    // loses no match.
    return letter || IsCapitalUmlautTail(byte) || IsSmallUmlautTail(byte);
}

}  // namespace

void FoldCase(const char* in, std::size_t count, char* out) {
    // Branch-free, so that the compiler makes it a vector loop: folding is
    // most of a case-blind search's time.
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(in[i]);
        const bool capital = static_cast<unsigned char>(byte - 'A') < 26;
        out[i] = static_cast<char>(byte | (capital ? 0x20 : 0));
    }
    const char* const end = in + count;
    for (const char* at = in; at < end;) {
        // A lead that is the last byte ends the loop, its tail being outside `count`. Ä, C3 84,
        // becomes C3 A4.
        const auto* lead = static_cast<const char*>(std::memchr(at, kUmlautLead, end - at));
        if (lead == nullptr || lead + 1 >= end) {
            return;
        }
        const auto tail = static_cast<unsigned char>(lead[1]);
        if (IsCapitalUmlautTail(tail)) {
            out[lead + 1 - in] = static_cast<char>(tail + 0x20);
        }
        at = lead + 1;
    }
}

std::string FoldCase(std::string_view text) {
    std::string folded(text.size(), '\0');
    FoldCase(text.data(), text.size(), folded.data());
    return folded;
}

bool FoldingMatters(std::string_view needle) {
    for (const char c : needle) {
        if (Folds(c)) {
            return true;
        }
    }
    return false;
}

std::pair<std::size_t, std::size_t> AnchorOf(std::string_view needle, bool folding) {
    // The longest run that folding leaves alone decides the length.
    std::size_t length = 0;
    for (std::size_t i = 0, run = 0; i < needle.size(); ++i) {
        run = folding && Folds(needle[i]) ? 0 : run + 1;
        length = std::max(length, std::min(run, kAnchorBytes));
    }
    std::pair<std::size_t, std::size_t> best{0, 0};
    // One more than a window can hold, so that even a window of nothing but spaces is taken; the
    // strict comparison below keeps the first of equals. Folded, "summe: 12 345" gives (5, 8), the
    // stretch ": 12 345".
    std::size_t fewest = length + 1;
    for (std::size_t at = 0; length > 0 && at + length <= needle.size(); ++at) {
        const std::string_view window = needle.substr(at, length);
        const bool whole = !folding || std::none_of(window.begin(), window.end(), Folds);
        const auto spaces = static_cast<std::size_t>(std::count(window.begin(), window.end(), ' '));
        if (whole && spaces < fewest) {
            best = {at, length};
            fewest = spaces;
        }
    }
    return best;
}

}  // namespace velgor
