// A whole run over a range made from the input, held against what the run
// must leave: a refusal exactly where the range limits call for one, and
// otherwise every block, indicator text and pump that a plain account of
// the run predicts, each whole number's listing as the exhaustive search
// writes it. A script in the input can click "unterbrechen" or "Berechnen",
// empty or type into the report and retype the range fields at chosen
// pumps; the engine must then leave exactly what the literal run leaves
// under the same script.
//
// Input: start text, "\n", last text, optionally "\n" and script bytes.
// Script byte: the low five bits count pumps since the previous event, the
// top three bits choose the event (see Event). Events at pump 0 happen
// before the run starts, as a click while no run is active would; retyping
// the fields and pressing "Berechnen" are left out there, since the range
// comes from the input. Each scripted input is run twice on the same hosts,
// pumps counting on, the second time over whatever the fields then hold.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exhaustive_report.h"
#include "fuzz_check.h"
#include "listing/square_sum_listing.h"
#include "listing/two_square_table.h"
#include "literal_run.h"
#include "plain_reading.h"
#include "run/report_engine.h"
#include "scripted_host.h"
#include "text/number_text.h"
#include "text/report_texts.h"

namespace velgor::fuzz {
namespace {

// Bounds that keep one input at a few milliseconds: checked runs compare
// every block with the exhaustive search (whose listings are kept, so each
// number's costs once), scripted ones also run the literal run, whose
// checkpoint in every innermost iteration costs most.
constexpr int kMaxNumbers = 30;
constexpr double kMaxLast = 3000;
constexpr int kMaxScriptedNumbers = 8;
constexpr double kMaxScriptedLast = 300;

const std::string kNote = "Notiz\r\n";  // the user's text before the run

// Counts the checkpoints that fire and checks that no piece handed to the
// report splits a line break.
class CheckingHost : public testing::ScriptedHost {
  public:
    int requestWrites = 0;
    ReportEngine* engine = nullptr;  // for a press of "Berechnen" at a pump

    void AppendToReport(std::string_view text) override {
        FUZZ_CHECK(!text.empty(), "an empty piece was handed to the report");
        FUZZ_CHECK(text.back() != '\r' && text.front() != '\n',
                   "a piece splits a line break: " + Escaped(text));
        ScriptedHost::AppendToReport(text);
    }
    void SetInterruptionRequest(std::string_view digit) override {
        ++requestWrites;
        ScriptedHost::SetInterruptionRequest(digit);
    }
};

std::string Show(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Where two reports part, with some text on either side.
std::string Difference(const std::string& got, const std::string& expected) {
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 200 ? 0 : at - 200;
    return " at byte " + std::to_string(at) + "\n  got:      " + Escaped(got.substr(from, 400)) +
           "\n  expected: " + Escaped(expected.substr(from, 400));
}

// The exhaustive listing of each whole number is the same in every input.
const std::string& ExhaustiveListingOf(std::int64_t n) {
    static std::vector<std::optional<std::string>> cache(static_cast<std::size_t>(kMaxLast) + 1);
    auto& entry = cache.at(static_cast<std::size_t>(n));
    if (!entry) {
        entry = reference::ExhaustiveListing(n);
    }
    return *entry;
}

std::string WholeText(std::int64_t value) {
    return (value < 0 ? "" : " ") + std::to_string(value);
}

// The factors of the nearest whole number of n > 1 by trial division by
// every number from 2; nothing for 1 (which 1 < n < 1.5 rounds to).
std::string FactorText(double n) {
    auto rest = static_cast<std::int64_t>(PlainNearestWhole(n));
    std::string text;
    for (std::int64_t divisor = 2; rest > 1;) {
        if (rest % divisor == 0) {
            text += (text.empty() ? "" : " *") + WholeText(divisor);
            rest /= divisor;
        } else {
            ++divisor;
        }
    }
    return text;
}

std::string NumberTextOf(double n) {
    return n == std::floor(n) ? WholeText(static_cast<std::int64_t>(n)) : NumberText(n);
}

// One value of the outermost root per a with a <= square root of n, and
// one pump for each, besides the number's own.
int PumpsOfNumber(double n) {
    int pumps = 1;
    for (double a = 0, aEnd = std::sqrt(n); a <= aEnd; ++a) {
        ++pumps;
    }
    return pumps;
}

// Whether a run from start to last (0 <= start <= last) reaches a number
// whose nearest whole number is above 2147483647, told plainly where that
// is easy, or nothing where it is not. The run stops at the last n with
// n + 1 > last, and that one addition is off by at most a millionth, so a
// last number a whole step and a bit above the limit is always reached
// past. Below that only a short range (counted literally) or a run whose
// every step is exact (a whole start, or a start in the limit's own binade)
// can be told.
std::optional<bool> PlainBeyondLimit(double start, double last) {
    constexpr double kLimit = 2147483647.5;  // nearest whole number 2147483648
    if (last < kLimit) {
        return false;
    }
    if (start >= kLimit || last >= kLimit + 1.01) {
        return true;
    }
    if (last - start <= 1000) {
        double reached = start;
        for (double n = start; n <= last; n += 1) {
            reached = n;
        }
        return reached >= kLimit;
    }
    if (start == std::floor(start) || start >= 1073741824.0) {
        return start + std::floor(last - start) >= kLimit;
    }
    return std::nullopt;
}

struct Input {
    std::string start;
    std::string last;
    std::string_view script;
};

Input Split(std::string_view data) {
    Input input;
    const std::size_t firstBreak = data.find('\n');
    input.start = std::string(data.substr(0, firstBreak));
    if (firstBreak == std::string_view::npos) {
        return input;
    }
    data.remove_prefix(firstBreak + 1);
    const std::size_t secondBreak = data.find('\n');
    input.last = std::string(data.substr(0, secondBreak));
    if (secondBreak != std::string_view::npos) {
        input.script = data.substr(secondBreak + 1);
    }
    return input;
}

std::string Describe(const Input& input) {
    return "range " + Escaped(input.start) + " .. " + Escaped(input.last) +
           (input.script.empty() ? "" : " with script " + Escaped(input.script));
}

// Runs the engine on an unscripted host and checks everything it left.
void CheckPlainRun(const Input& input, double start, double last) {
    const std::string what = Describe(input);
    CheckingHost host;
    host.start = input.start;
    host.last = input.last;
    host.report = kNote;
    ReportEngine engine(host);
    const RunOutcome outcome = engine.Run();

    if (start <= last && start < 0) {
        FUZZ_CHECK(outcome == RunOutcome::NegativeStart, what + ": negative start not refused");
    } else if (start <= last && PlainBeyondLimit(start, last) == true) {
        FUZZ_CHECK(outcome == RunOutcome::LastNumberTooLarge,
                   what + ": last number " + Show(last) + " not refused");
    } else {
        FUZZ_CHECK(outcome == RunOutcome::Completed, what + ": run did not complete");
    }
    if (outcome == RunOutcome::NegativeStart || outcome == RunOutcome::LastNumberTooLarge) {
        FUZZ_CHECK(!RefusalMessage(outcome).empty(), what + ": refusal without a message");
        FUZZ_CHECK(host.report == kNote, what + ": a refused run wrote to the report");
        FUZZ_CHECK(host.indicatorLog.empty(), what + ": a refused run touched the indicator");
        FUZZ_CHECK(host.pumps == 0 && host.requestWrites == 0, what + ": a refused run ran");
        return;
    }

    std::string report = kNote;
    std::vector<std::string> indicator = {std::string(texts::kRunning), "show"};
    int pumps = 0;
    for (double n = start; n <= last; n += 1) {
        const std::string number = NumberTextOf(n);
        indicator.push_back(std::string(texts::kRunningAt) + number);
        report += number + " = " + (n > 1 ? FactorText(n) : "") + "\r\n";
        report += "        = Summe von\r\n";
        if (n == std::floor(n)) {
            report += ExhaustiveListingOf(static_cast<std::int64_t>(n));
        }
        report += "\r\n";
        pumps += PumpsOfNumber(n);
    }
    indicator.push_back("hide");

    FUZZ_CHECK(host.report == report, what + ": report differs" + Difference(host.report, report));
    FUZZ_CHECK(host.indicatorLog == indicator, what + ": indicator history differs");
    FUZZ_CHECK(host.pumps == pumps, what + ": " + std::to_string(host.pumps) + " pumps, expected " +
                                        std::to_string(pumps));
    FUZZ_CHECK(host.tag == "0" && host.requestWrites == 0, what + ": request touched");
    FUZZ_CHECK(!engine.IsRunning(), what + ": engine still running after the run");
}

enum class Event {
    Interrupt,       // "unterbrechen" clicked
    InterruptTwice,  // clicked twice before the run looks
    ClearReport,     // "X"
    TypeIntoReport,  // the user adds a note
    RetypeFields,    // new range typed while the run goes on
    PressCompute,    // "Berechnen" pressed during the run
};

Event EventOf(std::uint8_t byte) {
    switch (byte >> 5) {
        case 0:
        case 1:
        case 2:
            return Event::Interrupt;
        case 3:
            return Event::InterruptTwice;
        case 4:
            return Event::ClearReport;
        case 5:
            return Event::TypeIntoReport;
        case 6:
            return Event::RetypeFields;
        default:
            return Event::PressCompute;
    }
}

void Apply(Event event, CheckingHost& host) {
    switch (event) {
        case Event::Interrupt:
            host.ClickInterrupt();
            break;
        case Event::InterruptTwice:
            host.ClickInterrupt();
            host.ClickInterrupt();
            break;
        case Event::ClearReport:
            host.report.clear();
            break;
        case Event::TypeIntoReport:
            host.report += "xy";
            break;
        case Event::RetypeFields:
            host.start = "7";
            host.last = "9";
            break;
        case Event::PressCompute:
            // The engine refuses a run inside a run and leaves everything as
            // it is; the literal run has no engine and so does nothing here.
            if (host.engine != nullptr) {
                FUZZ_CHECK(host.engine->Run() == RunOutcome::AlreadyRunning,
                           "a press of \"Berechnen\" during a run was not refused");
            }
            break;
    }
}

struct Scheduled {
    int pump;
    Event event;
};

std::vector<Scheduled> Schedule(std::string_view script) {
    std::vector<Scheduled> events;
    int pump = 0;
    for (const char ch : script) {
        const auto byte = static_cast<std::uint8_t>(ch);
        pump += byte & 0x1f;
        events.push_back({pump, EventOf(byte)});
    }
    return events;
}

void Prepare(CheckingHost& host, const Input& input, const std::vector<Scheduled>& events) {
    host.start = input.start;
    host.last = input.last;
    host.report = kNote;
    for (const auto& scheduled : events) {
        // The range comes from the input, so fields are only retyped once
        // the run has read them, and no run is pressed for before it.
        if (scheduled.pump == 0 && scheduled.event != Event::RetypeFields &&
            scheduled.event != Event::PressCompute) {
            Apply(scheduled.event, host);
        }
    }
    host.onPump = [&events](testing::ScriptedHost& h) {
        for (const auto& scheduled : events) {
            if (scheduled.pump == h.pumps) {
                Apply(scheduled.event, static_cast<CheckingHost&>(h));
            }
        }
    };
}

void CheckScriptedRun(const Input& input) {
    const std::vector<Scheduled> events = Schedule(input.script);
    CheckingHost fast;
    CheckingHost literal;
    Prepare(fast, input, events);
    Prepare(literal, input, events);
    ReportEngine engine(fast);
    fast.engine = &engine;
    // A second run on the same hosts and engine: the run state outlives a
    // run, and a request left pending by the first must end the second.
    for (const char* which : {"first", "second"}) {
        const std::string what = Describe(input) + ", " + which + " run";
        const int firedBefore = fast.requestWrites;
        const RunOutcome outcome = engine.Run();
        reference::LiteralRun(literal);

        FUZZ_CHECK(outcome == RunOutcome::Completed || outcome == RunOutcome::Interrupted,
                   what + ": neither completed nor interrupted");
        FUZZ_CHECK((outcome == RunOutcome::Interrupted) == (fast.requestWrites == firedBefore + 1),
                   what + ": outcome does not match the checkpoints that fired");
        FUZZ_CHECK(fast.requestWrites == literal.requestWrites,
                   what + ": " + std::to_string(fast.requestWrites) +
                       " checkpoints fired, literal " + std::to_string(literal.requestWrites));
        FUZZ_CHECK(fast.report == literal.report, what + ": report differs from the literal run" +
                                                      Difference(fast.report, literal.report));
        FUZZ_CHECK(fast.indicatorLog == literal.indicatorLog,
                   what + ": indicator history differs from the literal run");
        FUZZ_CHECK(fast.tag == literal.tag,
                   what + ": request " + fast.tag + ", literal " + literal.tag);
        FUZZ_CHECK(fast.pumps == literal.pumps, what + ": " + std::to_string(fast.pumps) +
                                                    " pumps, literal " +
                                                    std::to_string(literal.pumps));
        FUZZ_CHECK(!engine.IsRunning(), what + ": engine still running after the run");
    }
}

// A single large whole number, up to 2147483647, stopped by a click at one
// of its first pumps: the literal run is out of reach there, so what it
// leaves is built from its pumps (pump 1 is the number's, pump k >= 2 that
// of a = k - 2, whose b loop then ends the run) and the listing's lines of
// the earlier outer roots. Those lines are held against the two-pointer
// search for the outer roots and values of b that the script picks.
constexpr int kMaxLargePumps = 5;

std::string LargeFactorText(std::int64_t rest) {
    std::string text;
    for (std::int64_t divisor = 2; divisor * divisor <= rest; ++divisor) {
        for (; rest % divisor == 0; rest /= divisor) {
            text += (text.empty() ? "" : " *") + WholeText(divisor);
        }
    }
    if (rest > 1) {
        text += (text.empty() ? "" : " *") + WholeText(rest);
    }
    return text;
}

void CheckSampledLines(std::int64_t n, std::int64_t a, std::int64_t b) {
    SieveListing sieve(n);
    std::vector<std::pair<std::int64_t, std::int64_t>> found;
    sieve.ForEachLine(n, a, [&](std::int64_t lineB, std::int64_t c, std::int64_t d) {
        if (lineB == b) {
            found.emplace_back(c, d);
        }
    });
    std::vector<std::pair<std::int64_t, std::int64_t>> expected;
    const std::int64_t t = n - a * a - b * b;
    if (t >= 0) {
        const TwoSquareTable searchOnly(0);
        searchOnly.ForEach(t, b,
                           [&](std::int64_t c, std::int64_t d) { expected.emplace_back(c, d); });
    }
    FUZZ_CHECK(found == expected, "n = " + std::to_string(n) + ", a = " + std::to_string(a) +
                                      ", b = " + std::to_string(b) + ": " +
                                      std::to_string(found.size()) + " ways, two pointers " +
                                      std::to_string(expected.size()));
}

void CheckLargeNumber(const Input& input, std::int64_t n) {
    const std::string what = Describe(input);
    const int stopAt =
        1 + static_cast<int>(static_cast<std::uint8_t>(input.script[0]) % kMaxLargePumps);
    CheckingHost host;
    host.start = input.start;
    host.last = input.last;
    host.report = kNote;
    host.onPump = [stopAt](testing::ScriptedHost& h) {
        if (h.pumps == stopAt) {
            h.ClickInterrupt();
        }
    };
    ReportEngine engine(host);
    FUZZ_CHECK(engine.Run() == RunOutcome::Interrupted, what + ": not interrupted");
    FUZZ_CHECK(host.pumps == stopAt && host.tag == "0" && host.requestWrites == 1,
               what + ": not stopped at the checkpoint after pump " + std::to_string(stopAt));

    std::string expected = kNote;
    if (stopAt >= 2) {
        expected += WholeText(n) + " = " + LargeFactorText(n) + "\r\n        = Summe von\r\n";
        testing::ScriptedHost lines;
        ReportBuffer out(lines);
        SquareSumListing listing(SquareSumListing::Method::Sieve, n);
        std::int32_t lastTermCount = 10;
        for (std::int64_t a = 0; a < stopAt - 2; ++a) {
            listing.AppendLines(n, a, lastTermCount, out);
        }
        out.Flush();
        expected += lines.report;
    }
    FUZZ_CHECK(host.report == expected,
               what + ": report differs" + Difference(host.report, expected));

    // Each further pair of script bytes picks an outer root and a b.
    const std::int64_t lastA = TwoSquareTable::IntegerSqrt(n / 4);
    for (std::size_t at = 1; at + 1 < input.script.size() && at < 7; at += 2) {
        const auto pick = [&](std::size_t i) { return static_cast<std::uint8_t>(input.script[i]); };
        const std::int64_t a = pick(at) % 2 == 0 ? pick(at) / 2 : lastA - pick(at) / 2;
        // Counted back from the last outer root, a may fall below zero.
        if (a < 0) {
            continue;
        }
        const std::int64_t bEnd = TwoSquareTable::IntegerSqrt((n - a * a) / 3);
        if (bEnd < a) {
            continue;
        }
        const std::int64_t b = a + (bEnd - a + 1) * pick(at + 1) / 256;
        CheckSampledLines(n, a, b);
    }
}

}  // namespace
}  // namespace velgor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velgor::fuzz;
    const Input input = Split(std::string_view(reinterpret_cast<const char*>(data), size));
    const double start = PlainFieldValue(input.start);
    const double last = PlainFieldValue(input.last);

    // A refused or empty range costs nothing, whatever its numbers; a run
    // is only made when it stays small.
    int numbers = 0;
    bool hasFactorOne = false;  // 1 < n < 1.5 has no factor step
    if (start >= 0 && start <= last && last <= kMaxLast) {
        for (double n = start; n <= last && numbers <= kMaxNumbers; n += 1) {
            ++numbers;
            hasFactorOne = hasFactorOne || (n > 1 && n < 1.5);
        }
        if (numbers > kMaxNumbers) {
            return 0;
        }
    } else if (start >= 0 && start <= last) {
        if (start == last && start == std::floor(start) && last <= 2147483647.0 &&
            !input.script.empty()) {
            CheckLargeNumber(input, static_cast<std::int64_t>(last));
            return 0;
        }
        if (PlainBeyondLimit(start, last) != true) {
            return 0;  // accepted but too long a run, or not plainly told
        }
    }
    CheckPlainRun(input, start, last);

    // The literal run follows the rule to the letter, so it only goes where
    // that rule is defined: no refused range and no factor step on 1.
    const bool refused = start <= last && (start < 0 || PlainBeyondLimit(start, last) == true);
    if (!input.script.empty() && !refused && !hasFactorOne && numbers <= kMaxScriptedNumbers &&
        (numbers == 0 || last <= kMaxScriptedLast)) {
        CheckScriptedRun(input);
    }
    return 0;
}
