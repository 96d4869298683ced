#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The UTF-8 rules of the text box, in one place: which byte starts a
// character, how long its sequence is, and how many UTF-16 units Qt makes
// of it. The text the user types or pastes comes through QString and is
// valid; a stray byte is still taken for a character of its own, as
// QString::fromUtf8 takes it for one U+FFFD.
namespace velgor::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

constexpr unsigned char Byte(char byte) {
    return static_cast<unsigned char>(byte);
}

constexpr bool IsAscii(char byte) {
    return (Byte(byte) & 0x80U) == 0;
}

// 10xxxxxx: a byte inside a character, never at its start.
constexpr bool IsContinuation(char byte) {
    return (Byte(byte) & 0xC0U) == 0x80U;
}

// The bytes of the sequence that `lead` begins; 1 for ASCII and for a
// byte that cannot lead one.
constexpr std::size_t SequenceLength(char lead) {
    const unsigned char byte = Byte(lead);
    if (byte >= 0xF8U) {
        return 1;
    }
    if (byte >= 0xF0U) {
        return 4;
    }
    if (byte >= 0xE0U) {
        return 3;
    }
    return byte >= 0xC0U ? 2 : 1;
}

// The UTF-16 units a byte adds to a count: a character of four bytes is
// two (a surrogate pair), any other one; a continuation byte adds none.
constexpr std::size_t Utf16Units(char byte) {
    if (IsContinuation(byte)) {
        return 0;
    }
    return SequenceLength(byte) == 4 ? 2 : 1;
}

// The UTF-16 units of `bytes`, and whether all of them are ASCII: eight
// bytes at a time while they are, as a report nearly always is.
struct Utf16Count {
    std::size_t units = 0;
    bool ascii = true;
};
inline Utf16Count CountUtf16(std::string_view bytes) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    Utf16Count count;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if ((word & kHighBits) == 0) {
            count.units += 8;
            continue;
        }
        count.ascii = false;
        for (std::size_t i = 0; i < 8; ++i) {
            count.units += Utf16Units(bytes[at + i]);
        }
    }
    for (; at < bytes.size(); ++at) {
        count.ascii = count.ascii && IsAscii(bytes[at]);
        count.units += Utf16Units(bytes[at]);
    }
    return count;
}

// The code point bits a lead byte keeps: 6 fewer for each byte after it.
constexpr char32_t LeadBits(char lead, std::size_t length) {
    return length == 1 ? Byte(lead) : Byte(lead) & (0x7FU >> length);
}

constexpr char32_t Append(char32_t code, char continuation) {
    return (code << 6U) | (Byte(continuation) & 0x3FU);
}

// On from `at` over continuation bytes to the next character start, or to
// `end`. `byteAt(i)` gives byte i of whatever holds the text.
template <typename ByteAt>
constexpr std::size_t ForwardToStart(const ByteAt& byteAt, std::size_t at, std::size_t end) {
    while (at < end && IsContinuation(byteAt(at))) {
        ++at;
    }
    return at;
}

// Back from `at` over continuation bytes to the start of its character,
// no further than `begin`.
template <typename ByteAt>
constexpr std::size_t BackToStart(const ByteAt& byteAt, std::size_t at, std::size_t begin) {
    while (at > begin && IsContinuation(byteAt(at))) {
        --at;
    }
    return at;
}

// The character at `at` of `bytes`: its code point in `code` and its length.
// A stray byte, or a sequence cut short by a continuation byte missing or by
// the end of `bytes`, is one byte standing for U+FFFD (ASCII for itself).
constexpr std::size_t Decode(std::string_view bytes, std::size_t at, char32_t& code) {
    const std::size_t length = SequenceLength(bytes[at]);
    code = LeadBits(bytes[at], length);
    if (length == 1) {
        code = IsAscii(bytes[at]) ? code : kReplacement;
        return 1;
    }
    if (at + length > bytes.size()) {
        code = kReplacement;
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(bytes[at + i])) {
            code = kReplacement;
            return 1;
        }
        code = Append(code, bytes[at + i]);
    }
    return length;
}

}  // namespace velgor::utf8
