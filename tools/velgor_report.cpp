// velgor-report START LAST: the report of a range on standard output, exactly
// as the window's report box would receive it from an empty report.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "plain_host.h"
#include "report_engine.h"

namespace {

constexpr std::string_view kUsage =
    "Aufruf: velgor-report [--lf] STARTZAHL LETZTE_ZAHL\n"
    "\n"
    "Schreibt fuer jede Zahl n von STARTZAHL bis LETZTE_ZAHL (in Schritten von 1)\n"
    "ihre Primfaktoren und alle Darstellungen als Summe von ein bis vier\n"
    "Quadratzahlen auf die Standardausgabe, Zeichen fuer Zeichen wie im\n"
    "Berichtsfeld des Fensters. Die Zahlen werden wie die Eingabefelder gelesen.\n"
    "\n"
    "  --lf        Zeilenenden LF statt CR LF\n"
    "  --help      diese Hilfe\n"
    "  --version   die Version\n"
    "\n"
    "Exit-Status: 0 fertig, 2 falscher Aufruf oder Bereich abgelehnt.\n";

// Streams the report to standard output as it grows.
class StdoutHost final : public velgor::PlainHost {
  public:
    StdoutHost(std::string start, std::string last, bool lineFeedOnly)
        : PlainHost(std::move(start), std::move(last)), lineFeedOnly_(lineFeedOnly) {}

    void AppendToReport(std::string_view text) override {
        if (!lineFeedOnly_) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return;
        }
        // Carriage returns stand only in line breaks, so dropping them all
        // turns CR LF into LF.
        converted_.clear();
        for (const char ch : text) {
            if (ch != '\r') {
                converted_.push_back(ch);
            }
        }
        std::fwrite(converted_.data(), 1, converted_.size(), stdout);
    }

  private:
    bool lineFeedOnly_;
    std::vector<char> converted_;
};

int UsageError(const char* problem) {
    std::fprintf(stderr, "velgor-report: %s\n\n%.*s", problem, static_cast<int>(kUsage.size()),
                 kUsage.data());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool lineFeedOnly = false;
    std::vector<std::string> fields;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("velgor-report %s\n", VELGOR_VERSION);
            return 0;
        }
        if (arg == "--lf") {
            lineFeedOnly = true;
        } else if (arg == "--") {
            fields.insert(fields.end(), argv + i + 1, argv + argc);
            break;
        } else if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            return UsageError("unbekannte Option");
        } else {
            fields.emplace_back(arg);
        }
    }
    if (fields.size() != 2) {
        return UsageError("zwei Zahlen erwartet: STARTZAHL LETZTE_ZAHL");
    }
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    StdoutHost host(fields[0], fields[1], lineFeedOnly);
    velgor::ReportEngine engine(host);
    const velgor::RunOutcome outcome = engine.Run();
    const std::string_view refusal = velgor::RefusalMessage(outcome);
    if (!refusal.empty()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(refusal.size()), refusal.data());
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
