#include "output_file.h"

#include <unistd.h>

#include <cerrno>

namespace velgor {

void OutputFile::Write(std::string_view text) {
    if (Failed()) {
        return;
    }
    if (buffer_.size() + text.size() > kCapacity) {
        if (!Flush()) {
            return;
        }
        // A piece as large as the buffer gains nothing from a copy.
        if (text.size() >= kCapacity) {
            WriteOut(text);
            return;
        }
    }
    buffer_.insert(buffer_.end(), text.begin(), text.end());
}

bool OutputFile::Flush() {
    if (!buffer_.empty()) {
        WriteOut(std::string_view(buffer_.data(), buffer_.size()));
        buffer_.clear();
    }
    return !Failed();
}

void OutputFile::WriteOut(std::string_view bytes) {
    while (!bytes.empty() && !Failed()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno != EINTR) {
            error_ = errno;
        } else if (written == 0) {
            // write(2) gives 0 for a non-empty request only on devices that
            // take nothing more; retrying would spin.
            error_ = EIO;
        }
    }
}

}  // namespace velgor
