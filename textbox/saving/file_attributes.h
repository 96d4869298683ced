#pragma once

#include <sys/stat.h>

#include <string>

namespace velgor {

// Gives the new file open as `to` what the file at `path` (described by
// `old`) has: its owner and group, its mode with the set-uid and set-gid
// bits, its ACL and its other extended attributes, and no others. True only
// when `to` has all of it now; else the caller must not put `to` in the
// file's place. The mode is set only once the owner is the file's, so a
// set-uid or set-gid bit is never carried onto another owner. File
// capabilities (security.capability) are not carried: the kernel drops them
// on any write to a file, too. The attribute `keep` (a temporary file's
// own mark) is left as it is.
bool CarryAttributes(const std::string& path, const struct stat& old, int to,
                     const std::string& keep);

}  // namespace velgor
