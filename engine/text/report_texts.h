#pragma once

#include <string_view>

// The fixed texts of the report and the running indicator.
namespace velgor::texts {

inline constexpr std::string_view kLineBreak = "\r\n";
// The report command's other line break, for tools that take LF alone.
inline constexpr std::string_view kLineFeed = "\n";
inline constexpr std::string_view kEquals = " = ";
inline constexpr std::string_view kSumOf = "        = Summe von";
inline constexpr std::string_view kTimes = " *";

inline constexpr std::string_view kRunning = "Rechnung l\u00e4uft";
inline constexpr std::string_view kRunningAt = "Rechnung l\u00e4uft, n =";

inline constexpr std::string_view kLabel4 = "                        4 Quadratzahlen: ";
inline constexpr std::string_view kLabel3 = "                        3 Quadratzahlen: ";
inline constexpr std::string_view kLabel2 = "                        2 Quadratzahlen: ";
inline constexpr std::string_view kLabel1 = "                        1 Quadratzahl:  ";
inline constexpr std::string_view kFiller = "                                                ";
inline constexpr std::string_view kPlusTight = " +";  // between squares of 3 and 4 terms
inline constexpr std::string_view kPlusWide = " + ";  // between the squares of 2 terms
inline constexpr std::string_view kOpener = "    (Quadrate von  ";
inline constexpr std::string_view kRootSeparator = ",";
inline constexpr std::string_view kCloser = ")";

inline constexpr std::string_view kNegativeStart = "Die Startzahl darf nicht negativ sein.";
inline constexpr std::string_view kLastTooLarge =
    "Die letzte Zahl darf h\u00f6chstens 2147483647 sein.";

}  // namespace velgor::texts
