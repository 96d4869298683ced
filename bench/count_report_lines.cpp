// count_report_lines: reads a report on standard input and writes, in the
// format of velgor-report --counts, how many lines each number has in each
// group: the report's own lines counted, for numbers whose report is too
// large for the unit tests (bench/counts_against_report.sh).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "counts/count_run.h"
#include "group_line_counter.h"

int main() {
    velgor::reference::GroupLineCounter counter;
    std::vector<char> buffer(std::size_t{1} << 20);
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0) {
            std::perror("count_report_lines");
            return 1;
        }
        if (got == 0) {
            break;
        }
        counter.Feed({buffer.data(), static_cast<std::size_t>(got)});
    }
    std::string table = velgor::CountsHeader("\n");
    for (const auto& row : counter.Rows()) {
        velgor::AppendCountsRow(table, row.n, row.counts, "\n");
    }
    std::fputs(table.c_str(), stdout);
    return 0;
}
