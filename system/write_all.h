#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velgor {

// For a descriptor that a parent may have made non-blocking: wait (poll)
// when a write meets EAGAIN. kNoWait treats EAGAIN as the failure it is.
inline constexpr int kNoWait = -1;

// The one rule for a write(2), pwrite(2) or writev(2) of a non-empty
// request that wrote nothing (`result` <= 0, `error` its errno): 0 to try
// again, else the errno that ends the writing.
// - EINTR: again.
// - EAGAIN with `waitFd` set: again once `waitFd` takes more (the next write
//   names the cause of a POLLERR or POLLHUP); a failed wait ends it.
// - 0: the kernel gives it only when a file or device takes nothing more,
//   so trying again would spin for ever. It ends the writing as ENOSPC, the
//   cause a user can act on, as the kernel itself names a full disk.
int WriteStall(ssize_t result, int error, int waitFd);

// Calls `call(done)`, which writes the bytes from `done` on and returns what
// the system call returns, until all `total` bytes are written, under the
// rule above. 0, or the errno that ended the writing.
template <typename Call>
int WriteAll(std::size_t total, int waitFd, Call&& call) {
    std::size_t done = 0;
    while (done < total) {
        const ssize_t wrote = call(done);
        if (wrote > 0) {
            done += static_cast<std::size_t>(wrote);
        } else if (const int error = WriteStall(wrote, errno, waitFd); error != 0) {
            return error;
        }
    }
    return 0;
}

// All of `bytes` at the descriptor's position; 0 or the errno.
int WriteAll(int fd, std::string_view bytes, int waitFd = kNoWait);

// All of `bytes` at `offset`, the position left alone; 0 or the errno.
int WriteAllAt(int fd, std::uint64_t offset, std::string_view bytes);

}  // namespace velgor
