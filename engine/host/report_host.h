#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velgor {

// What a run needs from the place it runs in: the window, the report command
// and the tests each supply their own. All texts are UTF-8.
class ReportHost {
  public:
    virtual ~ReportHost() = default;

    // The texts of the start field and the last-number field.
    virtual std::string StartText() const = 0;
    virtual std::string EndText() const = 0;

    // Adds a piece at the end of the report text as it stands now. The engine
    // collects pieces and hands them on in chunks; a chunk never splits a
    // line break, and everything appended has been handed on before each
    // PumpEvents() and before the run returns.
    virtual void AppendToReport(std::string_view text) = 0;

    // Several pieces at once, in order, as the workers' texts arrive: a host
    // that writes them out can do so without copying them together.
    virtual void AppendPiecesToReport(std::span<const std::string_view> pieces) {
        for (const std::string_view piece : pieces) {
            AppendToReport(piece);
        }
    }

    // The running indicator.
    virtual void SetIndicatorText(std::string_view text) = 0;
    virtual void SetIndicatorVisible(bool visible) = 0;

    // The interruption request: one bare digit, "0" or "1".
    virtual std::string InterruptionRequest() const = 0;
    // Whether the request reads as exactly 1, for a host that keeps it as a
    // flag rather than a text: the checkpoints, about two per outer root,
    // then need not make the text. Empty: read the text.
    virtual std::optional<bool> InterruptionFlag() const { return std::nullopt; }
    virtual void SetInterruptionRequest(std::string_view digit) = 0;

    // Handles every pending event, each to its end, then returns.
    virtual void PumpEvents() = 0;

    // Whether the pumps handle a user's events. A host without any has its
    // pumps and checkpoints of a run with workers only where they cost
    // nothing: once per span of outer roots, as places to hand on output
    // or to ask to stop.
    virtual bool HandlesEvents() const { return true; }
};

}  // namespace velgor
