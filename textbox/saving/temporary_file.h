#pragma once

#include <sys/types.h>

#include <string>

namespace velgor {

// The file a save writes its text to before it takes the target's name.
// Where the file system allows it, it has no name (O_TMPFILE), and the
// kernel removes it with its last descriptor. Elsewhere, and for the moment
// before a rename, it has a hidden name no user would choose,
// ".velgor-save~<pid>-<n>~". Such a named file is locked (flock) while its
// save runs and carries a mark: the extended attribute kMark, holding the
// file's own device and inode numbers, which no copy of it can match. Only
// a file with that name, that mark, one link and no lock is ever removed by
// a later save; a user's file that merely looks alike is never touched, and
// on a file system without extended attributes a killed save's file stays.
class TemporaryFile {
  public:
    enum class Kind { kUnnamedWherePossible, kNamed };
    static constexpr const char* kMark = "user.velgor.temporary";

    TemporaryFile() = default;
    // Remove().
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file in `folder`, open for reading and writing, after
    // removing what killed saves left there. 0 or the errno.
    int Create(const std::string& folder, Kind kind, mode_t mode);
    int Descriptor() const { return fd_; }
    bool HasName() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }

    // Gives a file without a name the name `target`: EEXIST when taken.
    int LinkAs(const std::string& target);
    // Gives a file without a name a marked temporary name.
    int LinkUnderTemporaryName();
    // Takes the mark away, so that the file can become the user's.
    void Unmark();
    // Closes the file, which keeps its name: 0 or the errno of close().
    int Close();
    // The file has taken the target's name: nothing of it to remove.
    void Forget() { path_.clear(); }
    // Removes the file's name, if it still has one, and closes it.
    void Remove();

  private:
    int CreateNamed(mode_t mode);
    void Mark();

    std::string folder_;
    std::string path_;
    int fd_ = -1;
    bool locked_ = false;
    bool marked_ = false;
};

// Whether `name` is one that TemporaryFile gives its files.
bool IsTemporaryName(const std::string& name);

// Removes from `folder` the marked temporary files of saves that no longer
// run (see TemporaryFile); nothing else.
void RemoveStaleTemporaries(const std::string& folder);

}  // namespace velgor
