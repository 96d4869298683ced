#pragma once

// What a fuzz target does when a check fails: say what differed, with the
// texts escaped so that blanks, line breaks and stray bytes stay visible,
// and abort, which libFuzzer reports as a finding and saves the input for.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velgor::fuzz {

inline std::string Escaped(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        }
    }
    return out + "\"";
}

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\nCHECK FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace velgor::fuzz

// The message is only built when the check fails.
#define FUZZ_CHECK(condition, message)     \
    do {                                   \
        if (!(condition)) {                \
            ::velgor::fuzz::Fail(message); \
        }                                  \
    } while (false)
