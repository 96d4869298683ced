#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "counts/count_run.h"
#include "exhaustive_report.h"
#include "whole_report.h"

namespace {

// Where the command's standard output goes.
enum class Output {
    Pipe,         // read by the test
    FullDevice,   // /dev/full: every write fails with ENOSPC
    Closed,       // no descriptor 1 at all
    ReaderGone,   // a pipe nobody reads, SIGPIPE ignored as some shells do
    NonBlocking,  // a pipe made non-blocking, read only once it is full
    ReadOnly,     // a descriptor 1 open for reading only
    SmallFile,    // a regular file, under a file size limit (ulimit -f) of 64 KB
};

constexpr rlim_t kFileSizeLimit = rlim_t{64} << 10;

struct Result {
    std::string out;
    std::string err;
    int status;  // the exit status, -1 for a death by signal
};

// Appends what `fd` has to `text`; false at its end.
bool ReadSome(int fd, std::string& text) {
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    return got < 0 && errno == EINTR;
}

// Returns once the pipe written at `writeEnd` takes nothing more, so that
// the command's next write meets EAGAIN, or once the command has ended (its
// standard error, read at `errFd`, has hung up). Spins: only the command's
// writes can end the wait, and nothing is timed.
void WaitUntilFull(int writeEnd, int errFd) {
    std::array<pollfd, 2> fds{pollfd{writeEnd, POLLOUT, 0}, pollfd{errFd, 0, 0}};
    while (::poll(fds.data(), fds.size(), 0) >= 0) {
        if ((fds[0].revents & POLLOUT) == 0 || (fds[1].revents & POLLHUP) != 0) {
            return;
        }
        sched_yield();
    }
}

// Runs the report command with the given arguments in the C locale: the
// causes of failed writes are German in every locale.
// addressLimit: the command's RLIMIT_AS in bytes, 0 for none.
Result RunCommand(const std::vector<std::string>& args, Output output = Output::Pipe,
                  rlim_t addressLimit = 0) {
    Result result{{}, {}, -1};
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return result;
    }
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int smallFile = output == Output::SmallFile
                              ? ::open(std::filesystem::temp_directory_path().c_str(),
                                       O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)
                              : -1;
    if (output == Output::NonBlocking) {
        ::fcntl(out[1], F_SETFL, O_NONBLOCK);  // the command's end only
    }
    if (output == Output::ReaderGone) {
        ::close(out[0]);
        out[0] = -1;
    }
    std::vector<char*> argv{const_cast<char*>(VELGOR_REPORT_COMMAND)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    char locale[] = "LC_ALL=C";
    std::array<char*, 2> environment{locale, nullptr};

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        switch (output) {
            case Output::Pipe:
            case Output::ReaderGone:
            case Output::NonBlocking:
                ::dup2(out[1], STDOUT_FILENO);
                break;
            case Output::ReadOnly:
                ::dup2(readOnly, STDOUT_FILENO);
                break;
            case Output::FullDevice:
                ::dup2(full, STDOUT_FILENO);
                break;
            case Output::SmallFile: {
                ::dup2(smallFile, STDOUT_FILENO);
                const rlimit limit{kFileSizeLimit, kFileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                break;
            }
            case Output::Closed:
                ::close(STDOUT_FILENO);
                break;
        }
        ::dup2(err[1], STDERR_FILENO);
        if (addressLimit != 0) {
            const rlimit limit{addressLimit, addressLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (output == Output::ReaderGone) {
            ::signal(SIGPIPE, SIG_IGN);  // kept across exec
        }
        ::execve(argv[0], argv.data(), environment.data());
        ::_exit(127);
    }
    ::close(err[1]);
    if (output == Output::NonBlocking && child > 0) {
        WaitUntilFull(out[1], err[0]);
    }
    ::close(out[1]);
    for (const int device : {full, readOnly, smallFile}) {
        if (device >= 0) {
            ::close(device);
        }
    }
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return result;
    }
    // Both pipes at once, so that neither fills up while the other is read.
    std::array<pollfd, 2> fds{pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    std::array<std::string*, 2> texts{&result.out, &result.err};
    int open = 0;
    for (const pollfd& fd : fds) {
        open += fd.fd >= 0 ? 1 : 0;
    }
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            ADD_FAILURE() << "poll: " << std::strerror(errno);
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !ReadSome(fds[i].fd, *texts[i])) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The same with the arguments in one text, split at blanks.
Result RunCommand(const char* line) {
    const std::string args = line;
    std::vector<std::string> split;
    std::size_t pos = 0;
    while ((pos = args.find_first_not_of(' ', pos)) != std::string::npos) {
        const std::size_t end = args.find(' ', pos);
        split.push_back(args.substr(pos, end - pos));
        pos = end;
    }
    return RunCommand(split);
}

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(ReportCommand, WritesTheReportOfTheRange) {
    const Result result = RunCommand("100 105");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, velgor::reference::ExhaustiveReport(100, 105));
    EXPECT_EQ(result.err, "");
}

TEST(ReportCommand, LargeNumbersAsTheEngineListsThemOnOneThread) {
    // On a machine with enough processors these go through the workers and
    // out in pieces written straight from their texts.
    const std::string expected = velgor::ReportOf("4194303", "4194306");
    EXPECT_EQ(RunCommand("4194303 4194306").out, expected);
    EXPECT_EQ(RunCommand("--lf 4194303 4194306").out, WithoutCarriageReturns(expected));
}

TEST(ReportCommand, FinishesUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#endif
    // Fewer workers, or none, instead of a failed thread or allocation: the
    // one-thread run of these needs some 20 MB.
    const std::string expected = velgor::ReportOf("10000001", "10000002");
    for (const rlim_t megabytes : {400, 120, 60}) {
        const Result result = RunCommand({"10000001", "10000002"}, Output::Pipe, megabytes << 20);
        EXPECT_EQ(result.status, 0) << megabytes << " MB";
        EXPECT_EQ(result.err, "") << megabytes << " MB";
        EXPECT_TRUE(result.out == expected) << megabytes << " MB";
    }
}

// The table the counts of first..last make, each number counted by itself.
std::string CountTable(std::int64_t first, std::int64_t last, std::string_view lineBreak = "\n") {
    std::string table = velgor::CountsHeader(lineBreak);
    for (std::int64_t n = first; n <= last; ++n) {
        velgor::AppendCountsRow(table, n, velgor::CountsOf(n), lineBreak);
    }
    return table;
}

TEST(ReportCommand, CountsUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#endif
    // Fewer threads, and helpers short of memory leave their spans to the
    // calling thread: the one-thread run of these needs some 20 MB.
    const std::string expected = CountTable(100000000000001, 100000000000002);
    for (const rlim_t megabytes : {400, 120, 40}) {
        const Result result = RunCommand({"--counts", "100000000000001", "100000000000002"},
                                         Output::Pipe, megabytes << 20);
        EXPECT_EQ(result.status, 0) << megabytes << " MB";
        EXPECT_EQ(result.err, "") << megabytes << " MB";
        EXPECT_EQ(result.out, expected) << megabytes << " MB";
    }
}

TEST(ReportCommand, ReadsArgumentsAsFieldTexts) {
    EXPECT_EQ(RunCommand({" 7abc", "8,5"}).out, velgor::reference::ExhaustiveReport(7, 8));
}

TEST(ReportCommand, LineFeedOption) {
    const Result result = RunCommand("--lf 0 30");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, WithoutCarriageReturns(velgor::reference::ExhaustiveReport(0, 30)));
}

TEST(ReportCommand, RefusedRangeWritesNothingAndExitsWith2) {
    for (const char* args : {"-1 5", "0 2147483648", "-- -3 -1"}) {
        const Result result = RunCommand(args);
        EXPECT_EQ(result.status, 2) << args;
        EXPECT_EQ(result.out, "") << args;
    }
}

TEST(ReportCommand, EmptyRangeWritesNothing) {
    const Result result = RunCommand("105 100");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
}

TEST(ReportCommand, UsageErrorsAndHelp) {
    EXPECT_EQ(RunCommand("5").status, 2);
    EXPECT_EQ(RunCommand("1 2 3").status, 2);
    EXPECT_EQ(RunCommand("--bogus 1 2").status, 2);
    const Result help = RunCommand("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("velgor-report"), std::string::npos);
}

const std::string kUsageStart = "Aufruf: velgor-report ";
const std::string kNegativeStart = "Die Startzahl darf nicht negativ sein.\n";
const std::string kWriteFailed =
    "velgor-report: Schreiben auf die Standardausgabe fehlgeschlagen: ";

std::string WriteFailed(const std::string& cause) {
    return kWriteFailed + cause + "\n";
}

const std::string kDiskFull = "Auf dem Datentr\u00e4ger ist kein Platz mehr frei";
const std::string kTooLarge = "Die Datei ist f\u00fcr den Datentr\u00e4ger zu gro\u00df";
const std::string kClosed = "Die Ausgabe ist nicht ge\u00f6ffnet";
const std::string kReaderGone = "Der Empf\u00e4nger hat die Verbindung geschlossen";
const std::string kNotForWriting = "Die Ausgabe ist nicht zum Schreiben ge\u00f6ffnet";

// A run of the command with what it must exit with and write: the standard
// output and error as a whole or by a piece that they must hold.
struct Case {
    std::vector<std::string> args;
    Output output;
    int status;
    std::string out;  // the whole output, or with `outPiece` a piece of it
    std::string err;  // the whole error output, or with `errPiece` a piece of it
    bool outPiece = false;
    bool errPiece = false;
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& arg : c.args) {
            label += "'" + arg + "' ";
        }
        label += "output " + std::to_string(static_cast<int>(c.output));
        const Result result = RunCommand(c.args, c.output);
        EXPECT_EQ(result.status, c.status) << label;
        if (c.outPiece) {
            EXPECT_NE(result.out.find(c.out), std::string::npos) << label << "\n" << result.out;
        } else {
            // Not the whole text when it differs: it may be long.
            EXPECT_TRUE(result.out == c.out) << label << "\n" << result.out.substr(0, 400);
        }
        if (c.errPiece) {
            EXPECT_NE(result.err.find(c.err), std::string::npos) << label << "\n" << result.err;
        } else {
            EXPECT_EQ(result.err, c.err) << label;
        }
    }
}

// Options, refusals and failed writes: the exit status, and the standard
// output and error as a whole or by a piece that they must hold.
TEST(ReportCommand, StatusAndMessages) {
    const std::string report0To3 = velgor::reference::ExhaustiveReport(0, 3);
    const std::string report1To2 = velgor::reference::ExhaustiveReport(1, 2);
    const std::string report1To500 = velgor::reference::ExhaustiveReport(1, 500);
    const std::vector<Case> cases = {
        // Unknown options, wherever they stand, are refused with the usage;
        // they used to be read as the number 0.
        {{"-l", "1"},
         Output::Pipe,
         2,
         "",
         "velgor-report: unbekannte Option: -l\n\n" + kUsageStart,
         false,
         true},
        {{"-v", "5"}, Output::Pipe, 2, "", "unbekannte Option: -v\n", false, true},
        {{"--foo", "1", "2"}, Output::Pipe, 2, "", "unbekannte Option: --foo\n", false, true},
        {{"1", "-x"}, Output::Pipe, 2, "", "unbekannte Option: -x\n", false, true},
        {{"-", "1"}, Output::Pipe, 2, "", "unbekannte Option: -\n", false, true},
        {{"1"}, Output::Pipe, 2, "", "zwei Zahlen erwartet", false, true},
        // Negative numbers are numbers, and refused as ranges.
        {{"-5", "3"}, Output::Pipe, 2, "", kNegativeStart},
        {{"-.5", "3"}, Output::Pipe, 2, "", kNegativeStart},
        {{"-3", "-1"}, Output::Pipe, 2, "", kNegativeStart},
        {{"0", "2147483648"},
         Output::Pipe,
         2,
         "",
         "Die letzte Zahl darf h\u00f6chstens 2147483647 sein.\n"},
        {{"0.5", "2147483648"},
         Output::Pipe,
         2,
         "",
         "Die letzte Zahl darf h\u00f6chstens 2147483647 sein.\n"},
        // Only the numbers the run reaches count: this one is 2147483647.
        {{"2147483647", "2147483647.5"}, Output::FullDevice, 3, "", WriteFailed(kDiskFull)},
        // A tab is not a blank: the range is 0 to 3.
        {{"\t7", "3"}, Output::Pipe, 0, report0To3, ""},
        // After "--" everything is a number, read as the fields read it.
        {{"--", "-l", "3"}, Output::Pipe, 0, report0To3, ""},
        {{"--", "--help", "3"}, Output::Pipe, 0, report0To3, ""},
        {{"--", "-3", "-1"}, Output::Pipe, 2, "", kNegativeStart},
        {{"1", "--lf", "2"}, Output::Pipe, 0, WithoutCarriageReturns(report1To2), ""},
        {{"--lf", "--", "1", "2"}, Output::Pipe, 0, WithoutCarriageReturns(report1To2), ""},
        // Help and version.
        {{"-h"}, Output::Pipe, 0, kUsageStart, "", true},
        {{"--help"}, Output::Pipe, 0, "Zeichen f\u00fcr Zeichen", "", true},
        {{"--help"},
         Output::Pipe,
         0,
         "  3  Schreiben auf die Standardausgabe fehlgeschlagen",
         "",
         true},
        {{"--version"}, Output::Pipe, 0, "velgor-report " VELGOR_VERSION "\n", ""},
        // A failed write names its cause and exits 3. A range no run could
        // finish shows that the run stops at the failure.
        {{"100", "105"}, Output::FullDevice, 3, "", WriteFailed(kDiskFull)},
        {{"0", "2147483647"}, Output::FullDevice, 3, "", WriteFailed(kDiskFull)},
        {{"--help"}, Output::FullDevice, 3, "", WriteFailed(kDiskFull)},
        {{"--version"}, Output::FullDevice, 3, "", WriteFailed(kDiskFull)},
        {{"100", "105"}, Output::Closed, 3, "", WriteFailed(kClosed)},
        {{"--version"}, Output::Closed, 3, "", WriteFailed(kClosed)},
        {{"0", "2147483647"}, Output::ReaderGone, 3, "", WriteFailed(kReaderGone)},
        {{"100", "105"}, Output::ReadOnly, 3, "", WriteFailed(kNotForWriting)},
        // A write past the file size limit fails instead of raising SIGXFSZ,
        // which used to end the command by that signal.
        {{"1", "500"}, Output::SmallFile, 3, "", WriteFailed(kTooLarge)},
        {{"--help"}, Output::SmallFile, 0, "", ""},
        {{"--help"}, Output::ReadOnly, 3, "", WriteFailed(kNotForWriting)},
        // A non-blocking pipe that takes nothing for a while is waited for.
        {{"1", "500"}, Output::NonBlocking, 0, report1To500, ""},
        {{"--help"}, Output::NonBlocking, 0, "Zeichen f\u00fcr Zeichen", "", true},
        // Nothing to write, nothing to fail; refusals come first.
        {{"105", "100"}, Output::Closed, 0, "", ""},
        {{"-5", "3"}, Output::FullDevice, 2, "", kNegativeStart},
        {{"-l", "1"}, Output::FullDevice, 2, "", "unbekannte Option: -l\n", false, true},
    };
    ExpectCases(cases);
}

TEST(ReportCommand, CountsStatusAndMessages) {
    const std::string fractional =
        "Die Z\u00e4hlung (--counts) nimmt nur ganze Zahlen als Startzahl und letzte Zahl.\n";
    const std::string tooLarge =
        "Die Z\u00e4hlung (--counts) nimmt Zahlen bis h\u00f6chstens 9007199254740992 (2^53).\n";
    const std::string table = CountTable(0, 40);
    const std::string header = velgor::CountsHeader("\n");
    const std::vector<Case> cases = {
        {{"--counts", "0", "40"}, Output::Pipe, 0, table, ""},
        {{"0", "--counts", "40"}, Output::Pipe, 0, table, ""},
        // --lf is what the table has anyway; --crlf asks for CR LF.
        {{"--counts", "--lf", "0", "40"}, Output::Pipe, 0, table, ""},
        {{"--counts", "--crlf", "0", "40"}, Output::Pipe, 0, CountTable(0, 40, "\r\n"), ""},
        {{"--lf", "--crlf", "--counts", "0", "40"},
         Output::Pipe,
         2,
         "",
         "schlie\u00dfen einander aus",
         false,
         true},
        {{"--counts", " 7abc", "8,5"}, Output::Pipe, 0, CountTable(7, 8), ""},
        {{"--counts", "4194303", "4194306"}, Output::Pipe, 0, CountTable(4194303, 4194306), ""},
        {{"--counts", "2147483647", "2147483647"},
         Output::Pipe,
         0,
         CountTable(2147483647, 2147483647),
         ""},
        // Whole numbers only, up to 2^53; the report's limit of 2^31 does
        // not hold here.
        {{"--counts", "2.5", "4"}, Output::Pipe, 2, "", fractional},
        {{"--counts", "2", "4.5"}, Output::Pipe, 2, "", fractional},
        {{"--counts", "4503599627370496.5", "4503599627370497"}, Output::Pipe, 2, "", fractional},
        {{"--counts", "0", "9007199254740993"}, Output::Pipe, 2, "", tooLarge},
        {{"--counts", "--", "-5", "3"}, Output::Pipe, 2, "", kNegativeStart},
        {{"--counts", "1", "foo", "3"}, Output::Pipe, 2, "", "zwei Zahlen erwartet", false, true},
        {{"--counts", "2147483648", "2147483648"},
         Output::Pipe,
         0,
         CountTable(2147483648, 2147483648),
         ""},
        // A reversed range is the header alone.
        {{"--counts", "105", "100"}, Output::Pipe, 0, header, ""},
        {{"--counts", "--", "3", "-5"}, Output::Pipe, 0, header, ""},
        // Failed writes, at once even for a range no run could finish.
        {{"--counts", "0", "40"}, Output::FullDevice, 3, "", WriteFailed(kDiskFull)},
        {{"--counts", "0", "9007199254740992"}, Output::FullDevice, 3, "", WriteFailed(kDiskFull)},
        {{"--counts", "0", "9007199254740992"},
         Output::ReaderGone,
         3,
         "",
         WriteFailed(kReaderGone)},
        {{"--counts", "105", "100"}, Output::Closed, 3, "", WriteFailed(kClosed)},
        {{"--counts", "2.5", "4"}, Output::FullDevice, 2, "", fractional},
        // The help tells of the option, its limits and its table.
        {{"--help"}, Output::Pipe, 0, "  --counts ", "", true},
        {{"--help"}, Output::Pipe, 0, "9007199254740992 (2^53)", "", true},
        {{"--help"}, Output::Pipe, 0, "  --crlf ", "", true},
        {{"--help"}, Output::Pipe, 0, "Tabulatoren", "", true},
    };
    ExpectCases(cases);
}

TEST(ReportCommand, UsageOnErrorIsTheHelpText) {
    const Result help = RunCommand("--help");
    EXPECT_EQ(help.out.find("fuer"), std::string::npos);
    EXPECT_EQ(RunCommand("-x 1 2").err, "velgor-report: unbekannte Option: -x\n\n" + help.out);
}

}  // namespace
