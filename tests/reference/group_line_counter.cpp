/*
 * Cuts the incoming text at each line feed, keeps an unfinished line until its rest arrives, and
 * sorts whole lines by how they begin. A header line adds a row, and later lines count into that
 * row through a pointer to the group last opened.
 */
#include "group_line_counter.h"

#include <charconv>

#include "text/report_texts.h"

namespace velgor::reference {

void GroupLineCounter::Feed(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            partial_.append(text);
            return;
        }
        if (partial_.empty()) {
            Line(text.substr(0, end));
        } else {
            partial_.append(text.substr(0, end));
            Line(partial_);
            partial_.clear();
        }
        text.remove_prefix(end + 1);
    }
}

// Counts a last line that has no line feed. Text fed afterwards would start a new line, not
// continue that one.
const std::vector<GroupLineCounter::Row>& GroupLineCounter::Rows() {
    if (!partial_.empty()) {
        Line(partial_);
        partial_.clear();
    }
    return rows_;
}

void GroupLineCounter::Line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    // Headers have one blank before the digit. from_chars skips no blanks, hence the + 1, and it
    // stops at the first character after the digits.
    if (line.size() >= 2 && line[0] == ' ' && line[1] >= '0' && line[1] <= '9') {
        Row row{0, {}};
        std::from_chars(line.data() + 1, line.data() + line.size(), row.n);
        rows_.push_back(row);
        // The pointer leads into an element of rows_, which push_back may move. Clearing it also
        // keeps filler lines from counting for the previous number.
        group_ = nullptr;
        return;
    }
    if (rows_.empty()) {
        return;
    }
    GroupCounts& counts = rows_.back().counts;
    if (line.starts_with(texts::kLabel1)) {
        group_ = &counts.one;
    } else if (line.starts_with(texts::kLabel2)) {
        group_ = &counts.two;
    } else if (line.starts_with(texts::kLabel3)) {
        group_ = &counts.three;
    } else if (line.starts_with(texts::kLabel4)) {
        group_ = &counts.four;
    } else if (!line.starts_with(texts::kFiller)) {
        return;
    }
    if (group_ != nullptr) {
        ++*group_;
    }
}

}  // namespace velgor::reference
