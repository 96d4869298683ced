#include <condition_variable>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "listing/listing_line.h"
#include "literal_run.h"
#include "run/report_engine.h"
#include "scripted_host.h"
#include "text/number_slots.h"
#include "two_pointer_lines.h"
#include "whole_report.h"

namespace velgor {
namespace {

using testing::ScriptedHost;

// One pump's worth of user action, as a function of the pump's number.
using Script = std::function<void(ScriptedHost&)>;

ScriptedHost Prepared(const char* start, const char* last, const Script& script) {
    ScriptedHost host;
    host.start = start;
    host.last = last;
    host.report = "Notiz\r\n";
    host.onPump = script;
    return host;
}

// Runs the engine and the literal run with the same script and expects the
// same report, indicator history, request and pump count.
void ExpectSameAsLiteralRun(const char* start, const char* last, const Script& script,
                            const std::string& label) {
    ScriptedHost fast = Prepared(start, last, script);
    ScriptedHost literal = Prepared(start, last, script);
    ReportEngine engine(fast);
    engine.Run();
    reference::LiteralRun(literal);
    ASSERT_EQ(fast.report, literal.report) << label;
    ASSERT_EQ(fast.indicatorLog, literal.indicatorLog) << label;
    ASSERT_EQ(fast.tag, literal.tag) << label;
    ASSERT_EQ(fast.pumps, literal.pumps) << label;
}

int PumpsOfRun(const char* start, const char* last) {
    ScriptedHost host = Prepared(start, last, nullptr);
    ReportEngine engine(host);
    engine.Run();
    return host.pumps;
}

struct Range {
    const char* start;
    const char* last;
};

const Range kRanges[] = {{"0", "12"}, {"100", "102"}, {"47", "50"}, {"2.5", "4"}};

TEST(Interruption, ClickAtEveryPumpEndsWhereTheLiteralRunEnds) {
    for (const auto& range : kRanges) {
        const int pumps = PumpsOfRun(range.start, range.last);
        for (int at = 1; at <= pumps; ++at) {
            ExpectSameAsLiteralRun(
                range.start, range.last,
                [at](ScriptedHost& h) {
                    if (h.pumps == at) {
                        h.ClickInterrupt();
                    }
                },
                std::string(range.start) + ".." + range.last + " click at pump " +
                    std::to_string(at));
        }
    }
}

// What the literal run leaves when "unterbrechen" is clicked at pump k of a
// single large number: pump 1 is the number's, pump k >= 2 that of a = k - 2,
// and the b loop of that a ends the run, so the lines of a < k - 2 are all
// there is. The literal run itself would take days on such numbers; the
// lines come from the two-pointer search instead.
std::string ReportInterruptedAtPump(std::int64_t n, int pump) {
    std::string expected = "Notiz\r\n" + NumberText(n) + " = ";
    std::int64_t rest = n;
    for (std::int64_t p = 2; p * p <= rest; ++p) {
        for (; rest % p == 0; rest /= p) {
            expected += (expected.back() == ' ' ? "" : " *") + NumberText(p);
        }
    }
    if (rest > 1) {
        expected += (expected.back() == ' ' ? "" : " *") + NumberText(rest);
    }
    expected += "\r\n        = Summe von\r\n";
    ScriptedHost lines;
    ReportBuffer out(lines);
    const NumberSlots slots(TwoSquareTable::IntegerSqrt(n));
    std::int32_t lastTermCount = 10;
    for (std::int64_t a = 0; a < pump - 2; ++a) {
        for (const Roots& roots : reference::TwoPointerLines(n, a)) {
            AppendListingLine(roots, lastTermCount, out, slots);
        }
    }
    out.Flush();
    return expected + lines.report;
}

TEST(Interruption, ClickAtSampledPumpsOfLargeNumbers) {
    struct Case {
        std::int64_t n;
        std::vector<int> pumps;
    };
    for (const Case& c : {Case{10000001, {2, 3, 4, 5, 17, 40}}, Case{100000001, {2, 3}},
                          Case{2147483647, {1, 2}}}) {
        for (int at : c.pumps) {
            const std::string number = std::to_string(c.n);
            ScriptedHost host = Prepared(number.c_str(), number.c_str(), [at](ScriptedHost& h) {
                if (h.pumps == at) {
                    h.ClickInterrupt();
                }
            });
            ReportEngine engine(host);
            ASSERT_EQ(engine.Run(), RunOutcome::Interrupted) << number << " pump " << at;
            ASSERT_EQ(host.pumps, at);
            ASSERT_EQ(host.tag, "0");
            if (at == 1) {
                ASSERT_EQ(host.report, "Notiz\r\n") << number;
            } else {
                ASSERT_EQ(host.report, ReportInterruptedAtPump(c.n, at))
                    << number << " pump " << at;
            }
        }
    }
}

// The run of large numbers on workers, with a host that handles events,
// against the same run on one thread: the same report, indicator history,
// request and pump count, and the same report size at every pump. Pump 1
// is the first number's, then one per outer root a while a² <= n; the
// units of the workers end at the last a with 4a² <= n, so the samples
// fall into spans, on their edges and past them, and into the second
// number.
TEST(Interruption, WorkersStopAtTheByteTheOneThreadRunStopsAt) {
    struct Case {
        const char* start;
        const char* last;
        std::int64_t valuesPerUnit;
        std::vector<int> clicks;  // 0: none
    };
    // 4194305: 2049 outer roots, 1025 of them with lines (pumps 2..1026);
    // 12000007 (7 mod 8) has no lines for a = 0.
    const Case cases[] = {
        {"4194305", "4194306", 1, {0, 1, 2, 3, 5, 40, 1026, 1027, 1028, 2050, 2051, 2052, 3077}},
        {"4194303", "4194306", 4096, {0, 2, 700, 2051, 2052, 4102, 6200}},
        {"10000001", "10000001", 20000, {0, 3, 1584}},
        {"12000007", "12000007", 1, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        for (const int at : c.clicks) {
            const Script script = [at](ScriptedHost& h) {
                if (h.pumps == at) {
                    h.ClickInterrupt();
                }
            };
            std::vector<std::size_t> sizesAlone;
            std::vector<std::size_t> sizesWorkers;
            ScriptedHost alone = Prepared(c.start, c.last, [&](ScriptedHost& h) {
                sizesAlone.push_back(h.report.size());
                script(h);
            });
            ScriptedHost workers = Prepared(c.start, c.last, [&](ScriptedHost& h) {
                sizesWorkers.push_back(h.report.size());
                script(h);
            });
            const RunOutcome outcome = ReportEngine(alone).Run();
            const std::string label =
                std::string(c.start) + ".." + c.last + " click at pump " + std::to_string(at);
            ASSERT_EQ(ReportEngine(workers, {3, c.valuesPerUnit}).Run(), outcome) << label;
            ASSERT_EQ(workers.report, alone.report) << label;
            ASSERT_EQ(workers.indicatorLog, alone.indicatorLog) << label;
            ASSERT_EQ(workers.tag, alone.tag) << label;
            ASSERT_EQ(sizesWorkers, sizesAlone) << label;
        }
    }
}

// A worker that loses its processor for good while it lists a unit: an
// idle one lists that unit again and the run goes on, its report, pumps and
// indicator the one-thread run's. The held worker is let go at the run's
// last pump, so that the run can end and the threads be joined; a run that
// waited for it would never get there.
TEST(Interruption, ALateUnitIsListedAgainByAnIdleWorker) {
    const int pumps = PumpsOfRun("4194305", "4194306");
    for (const std::size_t held : {std::size_t{5}, std::size_t{200}}) {
        std::mutex mutex;
        std::condition_variable released;
        bool letGo = false;
        int heldListings = 0;
        int listedAgain = 0;
        RunOptions options{3, 1};
        options.beforeListing = [&](std::size_t index, bool again) {
            std::unique_lock lock(mutex);
            if (index != held) {
                return;
            }
            if (again) {
                ++listedAgain;
                return;
            }
            ++heldListings;
            released.wait(lock, [&] { return letGo; });
        };
        ScriptedHost workers = Prepared("4194305", "4194306", [&](ScriptedHost& h) {
            if (h.pumps == pumps) {
                const std::lock_guard lock(mutex);
                letGo = true;
                released.notify_all();
            }
        });
        ScriptedHost alone = Prepared("4194305", "4194306", nullptr);
        ReportEngine(alone).Run();
        EXPECT_EQ(ReportEngine(workers, options).Run(), RunOutcome::Completed) << held;
        EXPECT_EQ(workers.report, alone.report) << held;
        EXPECT_EQ(workers.indicatorLog, alone.indicatorLog) << held;
        EXPECT_EQ(workers.pumps, alone.pumps) << held;
        // A worker held on a unit has it listed again (the joining thread,
        // never held, lists a unit itself only while no worker has taken it).
        EXPECT_LE(heldListings, 1) << held;
        EXPECT_EQ(listedAgain, heldListings) << held;
    }
}

// A worker held on a unit ahead of the join while the user clicks: the run
// ends at the checkpoint after the click, where the one-thread run ends,
// without waiting for the held worker, and nothing listed past the stop
// reaches the report. The click waits until the worker is held, so the unit
// is in flight whatever the threads' speed; a run that waited for its
// workers would never return, since the worker is let go only after it.
// The same engine then runs the range again once the worker has ended.
TEST(Interruption, UnitsInFlightAreDroppedAndTheRunReturnsAtOnce) {
    constexpr std::size_t kHeld = 10;  // a = 20 and 21 of 4194305, two a per unit
    constexpr int kClick = 5;          // the pump of a = 3
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool letGo = false;
    RunOptions options{3, 1};
    options.beforeListing = [&](std::size_t index, bool /*again*/) {
        std::unique_lock lock(mutex);
        if (index != kHeld || held) {
            return;
        }
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return letGo; });
    };
    ScriptedHost alone = Prepared("4194305", "4194306", [](ScriptedHost& h) {
        if (h.pumps == kClick) {
            h.ClickInterrupt();
        }
    });
    ASSERT_EQ(ReportEngine(alone).Run(), RunOutcome::Interrupted);
    ScriptedHost workers = Prepared("4194305", "4194306", [&](ScriptedHost& h) {
        if (h.pumps == kClick) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return held; });
            h.ClickInterrupt();
        }
    });
    ReportEngine engine(workers, options);
    EXPECT_EQ(engine.Run(), RunOutcome::Interrupted);
    {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(held);
        letGo = true;
        changed.notify_all();
    }
    EXPECT_EQ(workers.report, alone.report);
    EXPECT_EQ(workers.indicatorLog, alone.indicatorLog);
    EXPECT_EQ(workers.pumps, kClick);
    EXPECT_EQ(workers.tag, "0");

    workers.onPump = nullptr;
    workers.report = "Notiz\r\n";
    EXPECT_EQ(engine.Run(), RunOutcome::Completed);
    EXPECT_EQ(workers.report, "Notiz\r\n" + ReportOf("4194305", "4194306"));
}

TEST(Interruption, TwoClicksEndTheRunAtTheSameCheckpointAsOne) {
    ExpectSameAsLiteralRun(
        "100", "102",
        [](ScriptedHost& h) {
            if (h.pumps == 5) {
                h.ClickInterrupt();
                h.ClickInterrupt();
            }
        },
        "double click");
}

TEST(Interruption, ClickAtLastOuterRootOfLastNumberStaysPending) {
    // 101 = 10² + 1: for a = 10 the b loop does not run, so no checkpoint
    // follows the last pump; the block closes and the request stays set.
    const int pumps = PumpsOfRun("101", "101");
    ScriptedHost host = Prepared("101", "101", [pumps](ScriptedHost& h) {
        if (h.pumps == pumps) {
            h.ClickInterrupt();
        }
    });
    ReportEngine engine(host);
    EXPECT_EQ(engine.Run(), RunOutcome::Completed);
    EXPECT_EQ(host.tag, "1");
    EXPECT_EQ(host.report.substr(host.report.size() - 5), ")\r\n\r\n");
}

TEST(Interruption, ClearingAndTypingAtEveryPumpMatchTheLiteralRun) {
    for (const auto& range : kRanges) {
        const int pumps = PumpsOfRun(range.start, range.last);
        for (int at = 1; at <= pumps; ++at) {
            const std::string where =
                std::string(range.start) + ".." + range.last + " pump " + std::to_string(at);
            ExpectSameAsLiteralRun(
                range.start, range.last,
                [at](ScriptedHost& h) {
                    if (h.pumps == at) {
                        h.report.clear();  // "X"
                    }
                },
                "clear at " + where);
            ExpectSameAsLiteralRun(
                range.start, range.last,
                [at](ScriptedHost& h) {
                    if (h.pumps == at) {
                        h.report += "getippt";
                    }
                },
                "typing at " + where);
        }
    }
}

TEST(Interruption, PendingRequestEndsTheNextRunAtItsFirstCheckpoint) {
    ScriptedHost host = Prepared("100", "105", nullptr);
    host.tag = "1";
    ReportEngine engine(host);
    EXPECT_EQ(engine.Run(), RunOutcome::Interrupted);
    EXPECT_EQ(host.report, "Notiz\r\n");
    EXPECT_EQ(host.tag, "0");
    EXPECT_EQ(host.pumps, 1);
    EXPECT_EQ(host.indicatorLog, (std::vector<std::string>{"Rechnung l\u00e4uft", "show", "hide"}));
    // The run ended before the first line: the next run on the same engine
    // opens its groups as a first run does.
    engine.Run();
    EXPECT_EQ(host.report, "Notiz\r\n" + ReportOf("100", "105"));
}

TEST(Interruption, EmptyRangeLeavesAPendingRequestPending) {
    ScriptedHost host = Prepared("105", "100", nullptr);
    host.tag = "1";
    ReportEngine engine(host);
    EXPECT_EQ(engine.Run(), RunOutcome::Completed);
    EXPECT_EQ(host.tag, "1");
    EXPECT_EQ(host.pumps, 0);
    EXPECT_EQ(host.report, "Notiz\r\n");
    EXPECT_EQ(host.indicatorLog, (std::vector<std::string>{"Rechnung l\u00e4uft", "show", "hide"}));
}

TEST(Pumps, OncePerNumberAndOncePerOuterRoot) {
    struct Case {
        const char* number;
        int pumps;
    };
    // 1 + (whole part of the root + 1)
    for (const Case& c : {Case{"0", 2}, Case{"1", 3}, Case{"3", 3}, Case{"4", 4}, Case{"100", 12},
                          Case{"10000", 102}, Case{"0.5", 2}, Case{"2.5", 3}}) {
        EXPECT_EQ(PumpsOfRun(c.number, c.number), c.pumps) << c.number;
    }
}

TEST(Pumps, ReportIsCompleteAtEveryPump) {
    // Whatever a handler reads at a pump is the whole text appended so far.
    ScriptedHost literal = Prepared("100", "105", nullptr);
    std::vector<std::string> seenByLiteral;
    literal.onPump = [&](ScriptedHost& h) { seenByLiteral.push_back(h.report); };
    reference::LiteralRun(literal);
    ScriptedHost fast = Prepared("100", "105", nullptr);
    std::vector<std::string> seenByFast;
    fast.onPump = [&](ScriptedHost& h) { seenByFast.push_back(h.report); };
    ReportEngine engine(fast);
    engine.Run();
    EXPECT_EQ(seenByFast, seenByLiteral);
}

TEST(Indicator, NamesEachNumberAndHidesAtTheEnd) {
    ScriptedHost host = Prepared("99", "100", nullptr);
    ReportEngine engine(host);
    engine.Run();
    EXPECT_EQ(host.indicatorLog, (std::vector<std::string>{
                                     "Rechnung l\u00e4uft", "show", "Rechnung l\u00e4uft, n = 99",
                                     "Rechnung l\u00e4uft, n = 100", "hide"}));
    EXPECT_FALSE(host.indicatorVisible);
}

TEST(NestedRun, IsRefusedWhileARunIsActive) {
    ScriptedHost host = Prepared("100", "101", nullptr);
    ReportEngine engine(host);
    RunOutcome nested = RunOutcome::Completed;
    host.onPump = [&](ScriptedHost& h) {
        if (h.pumps == 3) {
            h.start = "7";
            nested = engine.Run();
        }
    };
    EXPECT_EQ(engine.Run(), RunOutcome::Completed);
    EXPECT_EQ(nested, RunOutcome::AlreadyRunning);
    ScriptedHost plain = Prepared("100", "101", nullptr);
    ReportEngine plainEngine(plain);
    plainEngine.Run();
    EXPECT_EQ(host.report, plain.report);
    EXPECT_FALSE(engine.IsRunning());
}

}  // namespace
}  // namespace velgor
