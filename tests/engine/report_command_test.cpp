/*
 * Runs the built report command as a child process and checks its standard output and exit status.
 * RunCommand passes one line to a shell through popen and collects both; the tests compare the
 * output with the exhaustive search's text for the same range. A refusal or usage error shows as
 * status 2.
 */
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "exhaustive_report.h"

namespace {

struct Result {
    std::string out;
    int status;
};

// Runs the report command with the given arguments, standard error dropped.
Result RunCommand(const std::string& args) {
    const std::string command = std::string(VELGOR_REPORT_COMMAND) + " " + args + " 2>/dev/null";
    Result result{{}, -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.out.append(buffer, got);
    }
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code has to be unpacked. -1 marks a
    // child that did not exit normally and matches no expected status.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(ReportCommand, WritesTheReportOfTheRange) {
    const Result result = RunCommand("100 105");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, velgor::reference::ExhaustiveReport(100, 105));
}

TEST(ReportCommand, ReadsArgumentsAsFieldTexts) {
    // The shell quotes keep the leading blank in the first argument. The texts read as 7 and 8,
    // because a letter or a comma ends the number.
    EXPECT_EQ(RunCommand("' 7abc' 8,5").out, velgor::reference::ExhaustiveReport(7, 8));
}

TEST(ReportCommand, LineFeedOption) {
    const Result result = RunCommand("--lf 0 30");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, WithoutCarriageReturns(velgor::reference::ExhaustiveReport(0, 30)));
}

TEST(ReportCommand, RefusedRangeWritesNothingAndExitsWith2) {
    // -1 must pass as a number, not as an unknown option; the last case puts -- before its
    // negative numbers.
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

}  // namespace
