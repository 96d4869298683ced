// velgor-report START LAST: the report of a range on standard output, exactly
// as the window's report box would receive it from an empty report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "count_stream.h"
#include "counts/count_range.h"
#include "counts/count_run.h"
#include "machine/memory_budget.h"
#include "machine/processor_count.h"
#include "output_file.h"
#include "run/range_limits.h"
#include "run/report_engine.h"
#include "stream_host.h"
#include "system_error_text.h"
#include "text/report_texts.h"

namespace {

// Exit statuses, listed in the usage text and the manual page.
constexpr int kDone = 0;
constexpr int kUsageOrRefused = 2;
constexpr int kWriteFailed = 3;
constexpr int kOutOfMemory = 4;

constexpr std::string_view kUsage =
    "Aufruf: velgor-report [--lf | --crlf] [--] STARTZAHL LETZTE_ZAHL\n"
    "        velgor-report --counts [--lf | --crlf] [--] STARTZAHL LETZTE_ZAHL\n"
    "\n"
    "Schreibt f\u00fcr jede Zahl n von STARTZAHL bis LETZTE_ZAHL (in Schritten von 1)\n"
    "ihre Primfaktoren und alle Darstellungen als Summe von ein bis vier\n"
    "Quadratzahlen auf die Standardausgabe, Zeichen f\u00fcr Zeichen wie im\n"
    "Berichtsfeld des Fensters. Die Zahlen werden wie die Eingabefelder gelesen.\n"
    "Ein Argument, das mit \"-\" beginnt und keine negative Zahl ist, ist eine\n"
    "Option; nach \"--\" ist jedes Argument eine Zahl.\n"
    "\n"
    "  --counts    statt des Berichts nur die Anzahl seiner Zeilen in jeder der\n"
    "              vier Gruppen, berechnet statt gez\u00e4hlt: eine Tabelle mit\n"
    "              Tabulatoren, Kopfzeile \"n\", \"1 Quadratzahl\", \"2 Quadratzahlen\",\n"
    "              \"3 Quadratzahlen\", \"4 Quadratzahlen\", dann eine Zeile je n;\n"
    "              nur ganze Zahlen von 0 bis 9007199254740992 (2^53);\n"
    "              Zeilenenden LF\n"
    "  --lf        Zeilenenden LF statt CR LF (bei --counts ohnehin)\n"
    "  --crlf      Zeilenenden CR LF (beim Bericht ohnehin)\n"
    "  -h, --help  diese Hilfe\n"
    "  --version   die Version\n"
    "  --          Ende der Optionen\n"
    "\n"
    "Exit-Status:\n"
    "  0  fertig, auch bei leerem Bereich\n"
    "  2  falscher Aufruf oder Bereich abgelehnt (Meldung auf der Fehlerausgabe)\n"
    "  3  Schreiben auf die Standardausgabe fehlgeschlagen (Meldung mit dem Grund)\n"
    "  4  zu wenig Arbeitsspeicher, der Bericht ist unvollst\u00e4ndig\n";

int UsageError(std::string_view problem) {
    std::fprintf(stderr, "velgor-report: %.*s\n\n%.*s", static_cast<int>(problem.size()),
                 problem.data(), static_cast<int>(kUsage.size()), kUsage.data());
    return kUsageOrRefused;
}

int WriteFailed(int error) {
    std::fprintf(stderr, "velgor-report: Schreiben auf die Standardausgabe fehlgeschlagen: %s\n",
                 velgor::WriteErrorText(error, STDOUT_FILENO).c_str());
    return kWriteFailed;
}

int OutOfMemory() {
    std::fputs("velgor-report: Zu wenig Arbeitsspeicher; der Bericht ist unvollst\u00e4ndig.\n",
               stderr);
    return kOutOfMemory;
}

// Writes a whole text, for --help and --version.
int WriteText(std::string_view text) {
    velgor::OutputFile out(STDOUT_FILENO);
    out.Write(text);
    return out.Flush() ? kDone : WriteFailed(out.Error());
}

// The counts of a range instead of its report.
int RunCounts(const std::vector<std::string>& fields, std::string_view lineBreak) {
    const velgor::CountRange range = velgor::ReadCountRange(fields[0], fields[1]);
    if (!range.refusal.empty()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(range.refusal.size()),
                     range.refusal.data());
        return kUsageOrRefused;
    }
    velgor::ShareArenaUnderAddressLimit();
    velgor::OutputFile out(STDOUT_FILENO);
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    velgor::ProgressLine progress(terminal ? stderr : nullptr, velgor::CoarseClock{},
                                  terminal && ::isatty(STDOUT_FILENO) != 0);
    velgor::CountStream stream(out, velgor::CoarseClock{}, progress);
    // The listing's workers and rules; the calling thread counts with them.
    // A worker's sieve takes about what the listing's takes for 2^31.
    const unsigned workers = velgor::WorkersWithinAddressSpace(
        velgor::WorkersFor(velgor::UsableProcessors()),
        std::min<std::int64_t>(range.last, velgor::kLargestWhole));
    const unsigned threads = workers >= 2 ? workers + 1 : 1;
    const velgor::CountOutcome outcome =
        velgor::WriteCounts(stream, range.first, range.last, {threads, lineBreak});
    progress.Close();
    if (outcome == velgor::CountOutcome::OutOfMemory) {
        out.Flush();
        return OutOfMemory();
    }
    return out.Flush() ? kDone : WriteFailed(out.Error());
}

// A minus sign followed by a digit, or by "." and a digit, starts a number
// as the fields read it; any other argument beginning with "-" is an option.
bool IsNegativeNumber(std::string_view arg) {
    auto isDigit = [&](std::size_t i) { return i < arg.size() && arg[i] >= '0' && arg[i] <= '9'; };
    return arg.size() > 1 && arg[0] == '-' && (isDigit(1) || (arg[1] == '.' && isDigit(2)));
}

// A pipe takes 64 KB at a time unless its writer asks for more room; a
// megabyte (what an unprivileged process may ask for by default) lets the
// reader take large pieces instead of waking for each 64 KB.
void EnlargePipe(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) {
        ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // a smaller pipe works too
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A write past RLIMIT_FSIZE then fails with EFBIG, reported as any
    // failed write is, instead of ending the command by the signal.
    (void)std::signal(SIGXFSZ, SIG_IGN);
    bool lineFeedOnly = false;
    bool crLf = false;
    bool counts = false;
    std::vector<std::string> fields;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            fields.insert(fields.end(), argv + i + 1, argv + argc);
            break;
        }
        if (arg.empty() || arg[0] != '-' || IsNegativeNumber(arg)) {
            fields.emplace_back(arg);
        } else if (arg == "--help" || arg == "-h") {
            return WriteText(kUsage);
        } else if (arg == "--version") {
            return WriteText("velgor-report " VELGOR_VERSION "\n");
        } else if (arg == "--lf") {
            lineFeedOnly = true;
        } else if (arg == "--crlf") {
            crLf = true;
        } else if (arg == "--counts") {
            counts = true;
        } else {
            return UsageError("unbekannte Option: " + std::string(arg));
        }
    }
    if (fields.size() != 2) {
        return UsageError("zwei Zahlen erwartet: STARTZAHL LETZTE_ZAHL");
    }
    if (lineFeedOnly && crLf) {
        return UsageError("--lf und --crlf schlie\u00dfen einander aus");
    }
    if (counts) {
        EnlargePipe(STDOUT_FILENO);
        return RunCounts(fields, crLf ? velgor::texts::kLineBreak : velgor::texts::kLineFeed);
    }

    EnlargePipe(STDOUT_FILENO);
    velgor::ShareArenaUnderAddressLimit();
    velgor::OutputFile out(STDOUT_FILENO);
    // The run on one thread would otherwise list and write in turn; into
    // /dev/null a write costs nothing to overlap.
    if (out.Kind() != velgor::Destination::Free) {
        out.WriteOnAThreadOfItsOwn();
    }
    velgor::StreamHost host(fields[0], fields[1], out, velgor::CoarseClock{});
    // Large numbers are listed ahead on worker threads; the bytes are the
    // same as the ordinary run's.
    velgor::ReportEngine engine(
        host, {.workers = velgor::WorkersFor(velgor::UsableProcessors(), out.Kind()),
               .lineFeedOnly = lineFeedOnly});
    velgor::RunOutcome outcome = velgor::RunOutcome::OutOfMemory;
    try {
        outcome = engine.Run();
    } catch (const std::bad_alloc&) {
        // What was written stays; the rest of the run cannot be had.
    }
    if (outcome == velgor::RunOutcome::OutOfMemory) {
        out.Flush();
        return OutOfMemory();
    }
    const std::string_view refusal = velgor::RefusalMessage(outcome);
    if (!refusal.empty()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(refusal.size()), refusal.data());
        return kUsageOrRefused;
    }
    return out.Flush() ? kDone : WriteFailed(out.Error());
}
