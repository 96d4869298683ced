#include "write_all.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velgor {
namespace {

// One scripted answer of the fake system call: what it returns and the
// errno it leaves.
struct Answer {
    ssize_t result;
    int error = 0;
};

struct Script {
    const char* what;
    std::size_t total;
    int waitFd;
    std::vector<Answer> answers;
    int expected;                    // what WriteAll returns
    std::vector<std::size_t> dones;  // where each call was asked to write from
};

TEST(WriteAll, OneRuleForWritesThatWriteNothing) {
    // A pipe that takes more at once: the wait after EAGAIN returns.
    int writable[2] = {-1, -1};
    ASSERT_EQ(::pipe2(writable, O_CLOEXEC), 0);
    const std::vector<Script> scripts = {
        {"all at once", 10, kNoWait, {{10}}, 0, {0}},
        {"short writes go on from where they stopped", 10, kNoWait, {{3}, {1}, {6}}, 0, {0, 3, 4}},
        {"EINTR is tried again", 10, kNoWait, {{4}, {-1, EINTR}, {6}}, 0, {0, 4, 4}},
        {"0 ends it as ENOSPC, without a second try", 10, kNoWait, {{2}, {0}}, ENOSPC, {0, 2}},
        {"EFBIG after a short write", 10, kNoWait, {{7}, {-1, EFBIG}}, EFBIG, {0, 7}},
        {"ENOSPC", 10, kNoWait, {{-1, ENOSPC}}, ENOSPC, {0}},
        {"EAGAIN without a descriptor to wait for fails", 10, kNoWait, {{-1, EAGAIN}}, EAGAIN, {0}},
        {"EAGAIN waits, then goes on", 10, writable[1], {{5}, {-1, EAGAIN}, {5}}, 0, {0, 5, 5}},
        {"nothing to write calls nothing", 0, kNoWait, {}, 0, {}},
    };
    for (const Script& script : scripts) {
        std::vector<std::size_t> dones;
        const int got = WriteAll(script.total, script.waitFd, [&](std::size_t done) -> ssize_t {
            const std::size_t call = dones.size();
            dones.push_back(done);
            if (call >= script.answers.size()) {
                errno = ENOTRECOVERABLE;  // past the script: a loop that retries ends here
                return -1;
            }
            errno = script.answers[call].error;
            return script.answers[call].result;
        });
        EXPECT_EQ(got, script.expected) << script.what;
        EXPECT_EQ(dones, script.dones) << script.what;
    }
    ::close(writable[0]);
    ::close(writable[1]);
}

// What a file holds from its start.
std::string ReadBack(int fd) {
    std::string text(1 << 16, '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return text;
}

TEST(WriteAll, IntoAPipeAndAFile) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string text(1000, 'p');
    EXPECT_EQ(WriteAll(fds[1], text), 0);
    std::string arrived(2000, '\0');
    EXPECT_EQ(::read(fds[0], arrived.data(), arrived.size()), 1000);
    // A full non-blocking pipe without a wait: its EAGAIN is the answer.
    const std::string more(1 << 20, 'q');
    EXPECT_EQ(WriteAll(fds[1], more), EAGAIN);
    ::close(fds[0]);
    ::close(fds[1]);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = ::fileno(file);
    EXPECT_EQ(WriteAll(fd, "abcdef"), 0);
    // At an offset, and the position stays where the plain write left it.
    EXPECT_EQ(WriteAllAt(fd, 2, "XY"), 0);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 6);
    EXPECT_EQ(ReadBack(fd), "abXYef");
    std::fclose(file);

    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(WriteAll(full, "x"), ENOSPC);
    ::close(full);
}

TEST(WriteAll, PastTheFileSizeLimitWritesUpToItThenFailsWithEfbig) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit was = limit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int error = WriteAll(::fileno(file), std::string(6000, 'f'));
    const off_t size = ::lseek(::fileno(file), 0, SEEK_END);
    ::setrlimit(RLIMIT_FSIZE, &was);
    ::sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(size, 4096);
    std::fclose(file);
}

}  // namespace
}  // namespace velgor
