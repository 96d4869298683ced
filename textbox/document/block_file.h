#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/write_behind.h"

namespace velgor {

// A temporary file that holds a document's blocks, so that a report larger
// than memory costs little of it. The file has no name from the moment it
// exists (O_TMPFILE, or created and unlinked at once), so nothing is left
// behind however the program ends. Blocks are only ever added at the end;
// a block that changes is written again. The file is written in aligned
// stretches of 256 KB, on a thread of its own (WriteBehind): the kernel
// keeps such stretches in large pages, which a save copies several times
// faster than pages written 64 KB at a time, while stretches of 512 KB and
// more made the kernel's copy into them slower.
class BlockFile {
  public:
    // Opens a new file in `directory`, with mode 0600. Null when the
    // directory cannot take one; `error` then holds the errno.
    static std::unique_ptr<BlockFile> Open(const std::string& directory, int& error);
    ~BlockFile();
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    static constexpr std::size_t kGatherBytes = std::size_t{1} << 18;

    // Adds `bytes` at the end and returns where they start, or false with
    // the errno in LastError() once a write has failed, changing nothing.
    // Bytes not yet written are kept until they are, so a write that fails
    // loses nothing: everything added before can still be read.
    bool Add(std::string_view bytes, std::uint64_t& offset);
    // Writes everything added, so that the descriptor reads it all.
    bool Flush();
    // After a failed write: writes what is kept again; true, with no error
    // left, when all of it went.
    bool Retry();
    // Reads `count` bytes added at `offset` into `out`.
    bool Read(std::uint64_t offset, std::size_t count, char* out) const;
    // Forgets every block and gives the space back: a fresh file takes the
    // place of the old, so that a copy still reading the old one (a save)
    // keeps what it began with. The old file goes once the last copy of its
    // descriptor is closed.
    void Empty();

    std::uint64_t End() const { return end_; }
    int Descriptor() const { return fd_; }
    int LastError() const { return lastError_; }

  private:
    BlockFile(int fd, std::string directory);

    int fd_;
    std::string directory_;
    std::uint64_t end_ = 0;  // gathered bytes included
    std::string gathered_;   // the stretch being filled
    std::unique_ptr<WriteBehind> writer_;
    mutable int lastError_ = 0;
};

// The directories the report's blocks may go to, best first:
// $XDG_CACHE_HOME/velgor, else ~/.cache/velgor, then $TMPDIR (else /tmp).
// `getEnv` reads a variable (null when unset), so that tests can give a
// place of their own.
std::vector<std::string> BlockFileDirectories(const char* (*getEnv)(const char*));

// Opens a block file in the first of `directories` that takes one, creating
// the directory (mode 0700) where needed. A directory on a memory file system
// (tmpfs, ramfs) is taken only when none on a disk does. Null when none does.
std::unique_ptr<BlockFile> OpenBlockFile(const std::vector<std::string>& directories);

// Whether the file system that holds `descriptor` keeps its files in memory.
bool IsOnMemoryFileSystem(int descriptor);

// The bytes that the file system holding `descriptor` can still take for
// the report: its free space less a margin of 1 GB, or of a tenth of its
// size where that is smaller. 0 when it cannot be told.
std::uint64_t FreeBytesForReport(int descriptor);

// The same rule on given figures.
std::uint64_t FreeBytesForReport(std::uint64_t freeBytes, std::uint64_t totalBytes);

}  // namespace velgor
