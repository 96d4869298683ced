// The table of counts: reading its range, its format, and a run that stops
// at a failed write.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "counts/count_range.h"
#include "counts/count_run.h"
#include "text/number_text.h"
#include "text/report_texts.h"

namespace velgor {
namespace {

TEST(CountRange, ReadsWholeNumbersExactlyAndRefusesTheRest) {
    const std::string_view fractional = ReadCountRange("2.5", "4").refusal;
    const std::string_view tooLarge = ReadCountRange("0", "9007199254740993").refusal;
    ASSERT_NE(fractional, "");
    ASSERT_NE(tooLarge, "");
    EXPECT_NE(fractional, tooLarge);
    struct Case {
        std::string start;
        std::string last;
        std::int64_t first;
        std::int64_t end;
        std::string_view refusal;
    };
    const std::vector<Case> cases = {
        {"0", "20", 0, 20, ""},
        {" 7abc", "8,5", 7, 8, ""},  // as the fields read them
        {"+3", "5.", 3, 5, ""},      // a point with no digit after it ends the number
        {"2.000", "4.0", 2, 4, ""},  // whole, though written with a point
        {"", "x", 0, 0, ""},         // no number reads as 0
        {"-0", "-0.0", 0, 0, ""},    // -0 is 0
        {"5", "3", 5, 3, ""},        // reversed: taken, and empty
        {"3", "-5", 3, -5, ""},      // so is a negative last number
        {"0", "9007199254740992", 0, 9007199254740992, ""},
        {"000000000000000000000000001", "2", 1, 2, ""},
        {"2.5", "4", 0, 0, fractional},
        {"2", "4.01", 0, 0, fractional},
        {".5", "1", 0, 0, fractional},
        // A double would read these as whole numbers.
        {"4503599627370496.5", "4503599627370497", 0, 0, fractional},
        {"1", "9007199254740993", 0, 0, tooLarge},
        {"9007199254740993", "1", 0, 0, tooLarge},
        {"1", "99999999999999999999999999", 0, 0, tooLarge},
        {"-1", "5", 0, 0, texts::kNegativeStart},
        {"-2.5", "5", 0, 0, fractional},
    };
    for (const Case& c : cases) {
        const CountRange range = ReadCountRange(c.start, c.last);
        EXPECT_EQ(range.refusal, c.refusal) << "'" << c.start << "' '" << c.last << "'";
        if (c.refusal.empty()) {
            EXPECT_EQ(range.first, c.first) << c.start;
            EXPECT_EQ(range.last, c.end) << c.last;
            // The same number as the range fields read, where a double holds it.
            EXPECT_EQ(static_cast<double>(range.first), FieldValue(c.start)) << c.start;
            EXPECT_EQ(static_cast<double>(range.last), FieldValue(c.last)) << c.last;
        }
    }
}

TEST(CountTable, HeaderNamesTheGroupsAsTheLabelsDo) {
    EXPECT_EQ(CountsHeader("\n"),
              "n\t1 Quadratzahl\t2 Quadratzahlen\t3 Quadratzahlen\t4 Quadratzahlen\n");
    EXPECT_EQ(CountsHeader("\r\n"),
              "n\t1 Quadratzahl\t2 Quadratzahlen\t3 Quadratzahlen\t4 Quadratzahlen\r\n");
    std::string row;
    AppendCountsRow(row, 9007199254740992, {1, 22, 333, 281474976710656}, "\r\n");
    EXPECT_EQ(row, "9007199254740992\t1\t22\t333\t281474976710656\r\n");
}

class RecordingSink final : public CountSink {
  public:
    void Write(std::string_view text) override { table.append(text); }
    void Pump() override { ++pumps; }
    bool Failed() const override { return failFromPump > 0 && pumps >= failFromPump; }
    void Progress(double done) override { progress.push_back(done); }
    std::string table;
    int pumps = 0;
    int failFromPump = 0;  // a failed write seen from this pump on, 0 for none
    std::vector<double> progress;
};

std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CountTable, LineBreaksAndRowsInOrderOnAnyNumberOfThreads) {
    RecordingSink lf;
    RecordingSink crlf;
    ASSERT_EQ(WriteCounts(lf, 0, 3000, {1, "\n"}), CountOutcome::Completed);
    ASSERT_EQ(WriteCounts(crlf, 0, 3000, {6, "\r\n"}), CountOutcome::Completed);
    EXPECT_EQ(Lines(lf.table), 3002u);
    std::string stripped = crlf.table;
    std::erase(stripped, '\r');
    EXPECT_EQ(stripped, lf.table);
    EXPECT_EQ(Lines(crlf.table),
              static_cast<std::size_t>(std::count(crlf.table.begin(), crlf.table.end(), '\r')));
    // Rows n = 0..3000 in order.
    std::size_t at = lf.table.find('\n') + 1;
    for (std::int64_t n = 0; n <= 3000; ++n) {
        ASSERT_EQ(lf.table.compare(at, std::to_string(n).size() + 1, std::to_string(n) + "\t"), 0);
        at = lf.table.find('\n', at) + 1;
    }
}

TEST(CountTable, ReversedRangeIsTheHeaderAlone) {
    RecordingSink sink;
    EXPECT_EQ(WriteCounts(sink, 10, 9, {4, "\n"}), CountOutcome::Completed);
    EXPECT_EQ(sink.table, CountsHeader("\n"));
}

TEST(CountTable, FailedWriteStopsTheRunAtOnce) {
    // Failing at the header's pump: not one row is counted.
    RecordingSink atHeader;
    atHeader.failFromPump = 1;
    EXPECT_EQ(WriteCounts(atHeader, 0, kLargestCounted, {4, "\n"}), CountOutcome::WriteFailed);
    EXPECT_EQ(atHeader.table, CountsHeader("\n"));
    EXPECT_EQ(atHeader.pumps, 1);
    // Failing later: the run ends at the pump after the batch that saw it.
    for (const std::int64_t first : {0, 100000000}) {
        RecordingSink later;
        later.failFromPump = 3;
        EXPECT_EQ(WriteCounts(later, first, first + 1000000, {2, "\n"}), CountOutcome::WriteFailed);
        EXPECT_EQ(later.pumps, 3);
        EXPECT_LT(Lines(later.table), 1000000u);
    }
}

TEST(CountTable, ProgressWithinALargeNumber) {
    RecordingSink sink;
    ASSERT_EQ(WriteCounts(sink, 1000000000001, 1000000000002, {1, "\n"}), CountOutcome::Completed);
    // The spans of each number, and each finished number.
    ASSERT_GT(sink.progress.size(), 4u);
    for (std::size_t i = 1; i < sink.progress.size(); ++i) {
        EXPECT_LE(sink.progress[i - 1], sink.progress[i]);
    }
    EXPECT_GT(sink.progress.front(), 0.0);
    EXPECT_LT(sink.progress.front(), 0.5);
    EXPECT_EQ(sink.progress.back(), 1.0);
}

}  // namespace
}  // namespace velgor
