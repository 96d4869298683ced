#include "saving/file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace velgor {

namespace {

constexpr const char* kCapabilities = "security.capability";
constexpr int kSizeAttempts = 4;  // an attribute that grows between two calls

// What a getxattr-like `call(buffer, size)` gives, asked first for its size.
template <typename Call>
std::optional<std::string> ReadSized(const Call& call) {
    for (int attempt = 0; attempt < kSizeAttempts; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        std::string buffer(static_cast<std::size_t>(size), '\0');
        const ssize_t got = call(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The names in a list of extended attributes; a file system without them
// gives an empty list.
template <typename List>
std::optional<std::vector<std::string>> NamesFrom(const List& list) {
    const std::optional<std::string> all = ReadSized(list);
    if (!all) {
        if (errno == ENOTSUP || errno == ENOSYS) {
            return std::vector<std::string>();
        }
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (std::size_t begin = 0; begin < all->size();) {
        const std::size_t end = all->find('\0', begin);
        names.push_back(all->substr(begin, end - begin));
        begin = end == std::string::npos ? all->size() : end + 1;
    }
    return names;
}

std::optional<std::vector<std::string>> NamesOf(const std::string& path) {
    return NamesFrom(
        [&path](char* buffer, std::size_t size) { return llistxattr(path.c_str(), buffer, size); });
}

std::optional<std::vector<std::string>> NamesOf(int fd) {
    return NamesFrom([fd](char* buffer, std::size_t size) { return flistxattr(fd, buffer, size); });
}

std::optional<std::string> ValueOf(const std::string& path, const std::string& name) {
    return ReadSized([&](void* buffer, std::size_t size) {
        return lgetxattr(path.c_str(), name.c_str(), buffer, size);
    });
}

std::optional<std::string> ValueOf(int fd, const std::string& name) {
    return ReadSized(
        [&](void* buffer, std::size_t size) { return fgetxattr(fd, name.c_str(), buffer, size); });
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool CarryOwner(const struct stat& old, int to) {
    struct stat now {};
    if (fstat(to, &now) != 0) {
        return false;
    }
    return (now.st_uid == old.st_uid && now.st_gid == old.st_gid) ||
           fchown(to, old.st_uid, old.st_gid) == 0;
}

// The ACL is the attribute system.posix_acl_access, so it comes with the
// others; a default ACL of the folder that the new file took on goes.
bool CarryExtendedAttributes(const std::string& path, int to, const std::string& keep) {
    const std::optional<std::vector<std::string>> old = NamesOf(path);
    const std::optional<std::vector<std::string>> now = NamesOf(to);
    if (!old || !now) {
        return false;
    }
    for (const std::string& name : *now) {
        if (name != keep && !Contains(*old, name) && fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : *old) {
        if (name == kCapabilities || name == keep) {
            continue;
        }
        const std::optional<std::string> value = ValueOf(path, name);
        if (!value) {
            return false;
        }
        if (ValueOf(to, name) != value &&
            fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CarryAttributes(const std::string& path, const struct stat& old, int to,
                     const std::string& keep) {
    // The mode comes last: a change of owner clears the set-uid and set-gid
    // bits, and an ACL sets the group's bits from its mask.
    if (!CarryOwner(old, to) || !CarryExtendedAttributes(path, to, keep) ||
        fchmod(to, old.st_mode & 07777) != 0) {
        return false;
    }
    struct stat now {};
    return fstat(to, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777);
}

}  // namespace velgor
