#include "write_all.h"

#include <poll.h>
#include <unistd.h>

namespace velgor {

namespace {

// Waiting until the descriptor takes more is what a blocking one would
// have done. 0, or the errno of a failed wait.
int WaitUntilWritable(int fd) {
    pollfd wanted{fd, POLLOUT, 0};
    while (::poll(&wanted, 1, -1) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

int WriteStall(ssize_t result, int error, int waitFd) {
    if (result == 0) {
        return ENOSPC;
    }
    if (error == EINTR) {
        return 0;
    }
    if ((error == EAGAIN || error == EWOULDBLOCK) && waitFd != kNoWait) {
        return WaitUntilWritable(waitFd);
    }
    return error;
}

int WriteAll(int fd, std::string_view bytes, int waitFd) {
    return WriteAll(bytes.size(), waitFd, [&](std::size_t done) {
        return ::write(fd, bytes.data() + done, bytes.size() - done);
    });
}

int WriteAllAt(int fd, std::uint64_t offset, std::string_view bytes) {
    return WriteAll(bytes.size(), kNoWait, [&](std::size_t done) {
        return ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(offset + done));
    });
}

}  // namespace velgor
