/*
 * Pins the exact text of the report, the factor step on its own, and which ranges are refused.
 * Most tests put a start and a last text into a ScriptedHost, run a ReportEngine on it and then
 * read what the run left in the host. A number's block is its factor line, the head and the groups
 * of one to four squares, and line ends are CR LF throughout. Refusals are judged by the numbers
 * the run would reach in steps of 1, not by the last number alone.
 */
#include <string>

#include <gtest/gtest.h>

#include "listing/prime_factors.h"
#include "run/report_engine.h"
#include "scripted_host.h"

namespace velgor {
namespace {

using testing::ScriptedHost;

const std::string kHead = "        = Summe von\r\n";
// Parentheses matter here: with braces this would be a text of two characters, the one with code
// 24 and a blank. The 24 blanks stand before a group's label, the 48 before its further lines.
const std::string k24(24, ' ');
const std::string k48(48, ' ');

// Runs the range on a fresh host and returns the report. It expects the run to complete, so
// refused or interrupted ranges need a host of their own; an empty range completes with an empty
// text.
std::string Report(const std::string& start, const std::string& last) {
    ScriptedHost host;
    host.start = start;
    host.last = last;
    ReportEngine engine(host);
    EXPECT_EQ(engine.Run(), RunOutcome::Completed);
    return host.report;
}

TEST(Report, BlockOfFive) {
    EXPECT_EQ(Report("5", "5"), " 5 =  5\r\n" + kHead + "\r\n" + k24 +
                                    "2 Quadratzahlen:  1 +  4    (Quadrate von   1, 2)\r\n\r\n");
}

TEST(Report, BlockOfHundred) {
    // There is no group of three because 100 is not a sum of three positive squares, and a group
    // without ways writes no label. Roots ascend within a line, and the lines ascend by their
    // roots: 1, 1, 7, 7 comes before 1, 3, 3, 9. Only a group's first line carries the label.
    const std::string expected =
        " 100 =  2 * 2 * 5 * 5\r\n" + kHead +  //
        "\r\n" + k24 + "1 Quadratzahl:   100    (Quadrate von   10)\r\n" + "\r\n" + k24 +
        "2 Quadratzahlen:  36 +  64    (Quadrate von   6, 8)\r\n" + "\r\n" + k24 +
        "4 Quadratzahlen:  1 + 1 + 49 + 49    (Quadrate von   1, 1, 7, 7)\r\n" + k48 +
        " 1 + 9 + 9 + 81    (Quadrate von   1, 3, 3, 9)\r\n" + k48 +
        " 1 + 25 + 25 + 49    (Quadrate von   1, 5, 5, 7)\r\n" + k48 +
        " 4 + 16 + 16 + 64    (Quadrate von   2, 4, 4, 8)\r\n" + k48 +
        " 25 + 25 + 25 + 25    (Quadrate von   5, 5, 5, 5)\r\n" + "\r\n";
    EXPECT_EQ(Report("100", "100"), expected);
}

TEST(Report, SmallNumbers) {
    struct Case {
        const char* start;
        const char* last;
        std::string report;
    };
    // The block of 0 has no label, just a lone closing parenthesis, and that is part of the
    // expected text. Halves round to the even neighbour before factoring: 2.5 gives the factors of
    // 2, 3.5 those of 4, and 0.5 becomes 0, which has none. The range from 2.5 to 4 ends after
    // 3.5, since 4.5 is past it.
    const Case cases[] = {
        {"0", "0", " 0 = \r\n" + kHead + "\r\n)\r\n\r\n"},
        {"1", "1",
         " 1 = \r\n" + kHead + "\r\n" + k24 + "1 Quadratzahl:   1    (Quadrate von   1)\r\n\r\n"},
        {"2", "2",
         " 2 =  2\r\n" + kHead + "\r\n" + k24 +
             "2 Quadratzahlen:  1 +  1    (Quadrate von   1, 1)\r\n\r\n"},
        {"4", "4",
         " 4 =  2 * 2\r\n" + kHead + "\r\n" + k24 +
             "1 Quadratzahl:   4    (Quadrate von   2)\r\n\r\n" + k24 +
             "4 Quadratzahlen:  1 + 1 + 1 + 1    (Quadrate von   1, 1, 1, 1)\r\n\r\n"},
        {"3", "3",
         " 3 =  3\r\n" + kHead + "\r\n" + k24 +
             "3 Quadratzahlen:  1 + 1 + 1    (Quadrate von   1, 1, 1)\r\n\r\n"},
        // Empty fields and texts without a number read as 0.
        {"", "", " 0 = \r\n" + kHead + "\r\n)\r\n\r\n"},
        {"abc", "x", " 0 = \r\n" + kHead + "\r\n)\r\n\r\n"},
        {"-0", "0", " 0 = \r\n" + kHead + "\r\n)\r\n\r\n"},
        // Fractional numbers: the nearest whole number is factored, nothing matches.
        {"2.5", "4", " 2.5 =  2\r\n" + kHead + "\r\n" + " 3.5 =  2 * 2\r\n" + kHead + "\r\n"},
        {"0.5", "0.5", " 0.5 = \r\n" + kHead + "\r\n"},
        {"1.2", "1.2", " 1.2 = \r\n" + kHead + "\r\n"},
        {"1.5", "1.5", " 1.5 =  2\r\n" + kHead + "\r\n"},
        // Just below a whole square: the root of a negative difference ends no loop.
        {"15.999999999999998", "15.999999999999998",
         " 15.999999999999998 =  2 * 2 * 2 * 2\r\n" + kHead + "\r\n"},
        // Start above the last number: nothing at all.
        {"105", "100", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Report(c.start, c.last), c.report) << c.start << ".." << c.last;
    }
}

TEST(Report, GroupKeepsFillerOverManyLines) {
    const std::string report = Report("1000", "1000");
    // Equal first and last positions mean that the label is not repeated.
    EXPECT_EQ(report.find(k24 + "4 Quadratzahlen:"), report.rfind(k24 + "4 Quadratzahlen:"));
    // The 49th blank is the sign column of the line's first number.
    EXPECT_NE(report.find(k48 + " "), std::string::npos);
}

TEST(Report, PresetRangeHasSixBlocks) {
    const std::string report = Report("100", "105");
    // rfind with position 0 tries only the start of the text, so this is a prefix test.
    EXPECT_EQ(report.rfind(" 100 =  2 * 2 * 5 * 5\r\n" + kHead, 0), 0U);
    std::size_t blocks = 0;
    // Each number writes the head once, so counting heads counts blocks: 100 to 105 gives six.
    for (std::size_t at = report.find(kHead); at != std::string::npos;
         at = report.find(kHead, at + 1)) {
        ++blocks;
    }
    EXPECT_EQ(blocks, 6U);
    EXPECT_NE(report.find("\r\n\r\n 105 =  3 * 5 * 7\r\n"), std::string::npos);
}

struct FactorCase {
    std::int32_t number;
    const char* text;
    std::int64_t largest;
};

TEST(PrimeFactors, AscendingWithRepeats) {
    // The two products are computed as int and must stay below 2147483648: 46327 * 46337 is
    // 2146654199 and 65536 * 32767 is 2147418112. The first has two large factors close to its
    // root, and 2147483647 is itself prime.
    const FactorCase cases[] = {
        {2, " 2", 2},
        {12, " 2 * 2 * 3", 3},
        {97, " 97", 97},
        {100, " 2 * 2 * 5 * 5", 5},
        {1024, " 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2", 2},
        {2147483647, " 2147483647", 2147483647},
        {2147483646, " 2 * 3 * 3 * 7 * 11 * 31 * 151 * 331", 331},
        {46327 * 46337, " 46327 * 46337", 46337},
        {65536 * 32767,
         " 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 2 * 7 * 31 * 151", 151},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        ReportBuffer out(host);
        // The factor step changes both variables: it divides the cofactor down to 1 and leaves the
        // last prime found in divisor. For 12 that is 2, 2, 3, so divisor ends at 3.
        std::int32_t cofactor = c.number;
        std::int64_t divisor = 0;
        AppendFactorText(cofactor, divisor, out);
        // Text may still sit in the buffer, so the flush has to come before the host's report is
        // read.
        out.Flush();
        EXPECT_EQ(host.report, c.text) << c.number;
        EXPECT_EQ(cofactor, 1) << c.number;
        EXPECT_EQ(divisor, c.largest) << c.number;
    }
}

TEST(PrimeFactors, FactorStepLeavesTheListingAlone) {
    ScriptedHost host;
    host.start = "1024";
    host.last = "1024";
    ReportEngine engine(host);
    engine.Run();
    // The listing of the same number is unaffected by the factor step.
    EXPECT_NE(host.report.find("1024 =  2 * 2"), std::string::npos);
    // The factor step uses its number up, down to 1. The listing must still work from 1024, or the
    // root would not be 32.
    EXPECT_NE(host.report.find("1 Quadratzahl:   1024    (Quadrate von   32)"), std::string::npos);
}

TEST(Refusal, NegativeStartOrHugeLastChangesNothing) {
    struct Case {
        const char* start;
        const char* last;
        RunOutcome outcome;
    };
    // A negative start is reported first, even when the last number is too large as well. From
    // 2147483646.6 the next step is 2147483647.6, which lies within the range and rounds to
    // 2147483648, one past int32.
    const Case cases[] = {
        {"-1", "5", RunOutcome::NegativeStart},
        {"-0.5", "0", RunOutcome::NegativeStart},
        {"-20", "-10", RunOutcome::NegativeStart},
        {"-5", "9999999999", RunOutcome::NegativeStart},
        {"0.5", "2147483647.5", RunOutcome::LastNumberTooLarge},
        {"2147483647", "2147483648", RunOutcome::LastNumberTooLarge},
        {"1", "99999999999999999999999999999999999999999999999999999",
         RunOutcome::LastNumberTooLarge},
        // The run reaches a number past the limit before its last one.
        {"2147483646.5", "2147483647.5", RunOutcome::LastNumberTooLarge},
        {"2147483646.6", "2147483648.5", RunOutcome::LastNumberTooLarge},
        {"0.5", "2147483648", RunOutcome::LastNumberTooLarge},
        {"2147483647.5", "2147483647.5", RunOutcome::LastNumberTooLarge},
        {"99999999999", "999999999999", RunOutcome::LastNumberTooLarge},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        host.start = c.start;
        host.last = c.last;
        // Marks set beforehand show that a refusal comes before the run touches the host: report,
        // tag, indicator and event pump all stay as they were.
        host.report = "Notiz";
        host.tag = "1";
        ReportEngine engine(host);
        EXPECT_EQ(engine.Run(), c.outcome) << c.start << ".." << c.last;
        EXPECT_EQ(host.report, "Notiz");
        EXPECT_EQ(host.tag, "1");
        EXPECT_TRUE(host.indicatorLog.empty());
        EXPECT_EQ(host.pumps, 0);
    }
    EXPECT_EQ(RefusalMessage(RunOutcome::NegativeStart), "Die Startzahl darf nicht negativ sein.");
    EXPECT_EQ(RefusalMessage(RunOutcome::LastNumberTooLarge),
              "Die letzte Zahl darf h\u00f6chstens 2147483647 sein.");
    EXPECT_EQ(RefusalMessage(RunOutcome::Completed), "");
}

TEST(Refusal, EmptyRangesAreNeverRefused) {
    // Taken by value, both starts would be refused. With the start above the last number no number
    // is reached, so the run completes and writes nothing.
    for (const auto& [start, last] : {std::pair{"-5", "-10"}, std::pair{"99999999999", "5"}}) {
        ScriptedHost host;
        host.start = start;
        host.last = last;
        ReportEngine engine(host);
        EXPECT_EQ(engine.Run(), RunOutcome::Completed);
        EXPECT_EQ(host.report, "");
    }
}

// A last number that cannot be converted is no reason to refuse when the
// run stops before it. Whole numbers this large are interrupted at the first
// pump of their listing, which leaves their header.
TEST(Refusal, OnlyTheNumbersReachedCount) {
    struct Case {
        const char* start;
        const char* last;
        std::string report;
        bool interrupt;
    };
    const std::string factors2147483646 = " 2 * 3 * 3 * 7 * 11 * 31 * 151 * 331";
    // From 2147483646.4 the run reaches 2147483647.4, which rounds to 2147483647; the next step,
    // 2147483648.4, is past the last number. From 2147483646.5 it handles one number, rounded to
    // the even 2147483646.
    const Case cases[] = {
        {"2147483647", "2147483647.5", " 2147483647 =  2147483647\r\n" + kHead, true},
        {"2147483647", "2147483647.9", " 2147483647 =  2147483647\r\n" + kHead, true},
        {"0", "2147483647.5", " 0 = \r\n" + kHead, true},
        {"2147483646.4", "2147483648.3",
         " 2147483646.4 = " + factors2147483646 + "\r\n" + kHead + "\r\n" +
             " 2147483647.4 =  2147483647\r\n" + kHead + "\r\n",
         false},
        {"2147483646.5", "2147483647.4",
         " 2147483646.5 = " + factors2147483646 + "\r\n" + kHead + "\r\n", false},
    };
    for (const auto& c : cases) {
        ScriptedHost host;
        host.start = c.start;
        host.last = c.last;
        if (c.interrupt) {
            host.onPump = [](ScriptedHost& h) {
                // The expected texts depend on this count: a pump added or dropped before the
                // listing would move the point where the report is cut.
                if (h.pumps == 2) {
                    h.ClickInterrupt();
                }
            };
        }
        ReportEngine engine(host);
        const RunOutcome expected = c.interrupt ? RunOutcome::Interrupted : RunOutcome::Completed;
        EXPECT_EQ(engine.Run(), expected) << c.start << ".." << c.last;
        EXPECT_EQ(host.report, c.report) << c.start << ".." << c.last;
    }
}

TEST(Refusal, LargestAcceptedNumberIsFactored) {
    // The last number reads as 2147483647.4: it rounds to the largest int32.
    ScriptedHost host;
    // A number with a fraction is no sum of whole squares, so its block ends after the head and
    // the run completes without an interrupt.
    host.start = "2147483647.4";
    host.last = "2147483647.4";
    ReportEngine engine(host);
    EXPECT_EQ(engine.Run(), RunOutcome::Completed);
    EXPECT_EQ(host.report, " 2147483647.4 =  2147483647\r\n" + kHead + "\r\n");
}

}  // namespace
}  // namespace velgor
