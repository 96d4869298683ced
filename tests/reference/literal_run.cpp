/*
 * Carries out a run step by step directly on the host, writing each piece as soon as it is known.
 * Pumps let the host act, and checkpoints look for a request to stop; their order decides how much
 * text a click still lets through. A checkpoint that fires has already tidied up, so its false
 * only has to travel back through the loops to the top, with nothing more written.
 */
#include "literal_run.h"

#include <cmath>
#include <string>

#include "text/number_text.h"

namespace velgor::reference {

namespace {

class Run {
  public:
    explicit Run(ReportHost& host) : host_(host) {}

    void Go() {
        host_.SetIndicatorText("Rechnung l\u00e4uft");
        host_.SetIndicatorVisible(true);
        // Both fields are read once, before the first pump, so retyping them at a pump leaves this
        // run's range alone.
        const double last = FieldValue(host_.EndText());
        n_ = FieldValue(host_.StartText());
        for (; n_ <= last; n_ += 1) {
            // Term counts run from 0 to -4, so 10 makes the first line of each number open a
            // group.
            lastTermCount_ = 10;
            // Here the pump comes before the checkpoint: a click handled in it ends the run before
            // this number's header is written.
            host_.PumpEvents();
            if (!Checkpoint()) {
                return;
            }
            host_.SetIndicatorText("Rechnung l\u00e4uft, n =" + NumberText(n_));
            host_.AppendToReport(NumberText(n_) + " = ");
            if (n_ > 1) {
                // In the default rounding mode ties go to the even number, so 2.5 is factored as
                // 2.
                Factors(static_cast<long long>(std::nearbyint(n_)));
            }
            host_.AppendToReport("\r\n");
            host_.AppendToReport("        = Summe von");
            host_.AppendToReport("\r\n");
            if (!Listing()) {
                return;
            }
            host_.AppendToReport("\r\n");
        }
        host_.SetIndicatorVisible(false);
    }

  private:
    // A request counts when its text reads as 1. It is set back to "0" so that it ends one run
    // only, and the indicator is hidden here because the early return skips the end of Go.
    bool Checkpoint() {
        if (FieldValue(host_.InterruptionRequest()) != 1) {
            return true;
        }
        host_.SetInterruptionRequest("0");
        host_.SetIndicatorVisible(false);
        return false;
    }

    // Expects a cofactor of at least 2, since the return comes only after a division that leaves
    // 1. 12 is divided by 2, 2 and 3.
    void Factors(long long cofactor) {
        bool written = false;
        for (long long d = 2;;) {
            if (cofactor % d != 0) {
                ++d;
                continue;
            }
            host_.AppendToReport((written ? " *" : "") + NumberText(static_cast<std::int64_t>(d)));
            written = true;
            cofactor /= d;
            if (cofactor == 1) {
                return;
            }
        }
    }

    bool Listing() {
        for (double a = 0, aEnd = std::sqrt(n_); a <= aEnd; ++a) {
            // Here the checkpoint comes before the pump, so a click in the pump is first seen in
            // the b loop. That loop can be empty: for n = 5 and a = 2, bEnd is 1, and the click
            // waits for the next number or, after the last one, stays pending.
            if (!Checkpoint()) {
                return false;
            }
            host_.PumpEvents();
            for (double b = a, bEnd = std::sqrt(n_ - a * a); b <= bEnd; ++b) {
                if (!Checkpoint()) {
                    return false;
                }
                for (double c = b, cEnd = std::sqrt(n_ - a * a - b * b); c <= cEnd; ++c) {
                    if (!Checkpoint()) {
                        return false;
                    }
                    for (double d = c, dEnd = std::sqrt(n_ - a * a - b * b - c * c); d <= dEnd;
                         ++d) {
                        if (!Checkpoint()) {
                            return false;
                        }
                        // The roots are whole, so a fractional n never matches; it gets no lines
                        // but still goes through the pumps and checkpoints.
                        if (n_ == a * a + b * b + c * c + d * d) {
                            Line(a, b, c, d);
                        }
                    }
                }
            }
        }
        return true;
    }

    void Put(const std::string& piece) { host_.AppendToReport(piece); }
    static std::string T(double v) { return NumberText(v); }

    // The first nonzero root writes the label or filler and the squares; later ones add only
    // themselves. For n = 50 the roots 0, 0, 1, 7 open the group of two, and 0, 0, 5, 5 follow
    // with filler because the count is again -2.
    void Line(double a, double b, double c, double d) {
        int termCount = 0;
        for (double root : {a, b, c, d}) {
            termCount -= root != 0 ? 1 : 0;
        }
        const bool opens = lastTermCount_ != termCount;
        const std::string indent(24, ' ');
        auto label = [&](const char* words) {
            return opens ? indent + words : std::string(48, ' ');
        };
        bool prefix = false;
        if (opens) {
            Put("\r\n");
        }
        if (a != 0) {
            prefix = true;
            Put(label("4 Quadratzahlen: "));
            Put(T(a * a)), Put(" +"), Put(T(b * b)), Put(" +"), Put(T(c * c)), Put(" +");
            Put(T(d * d)), Put("    (Quadrate von  ");
            Put(T(a) + ",");
        }
        if (b != 0) {
            if (!prefix) {
                Put(label("3 Quadratzahlen: "));
                Put(T(b * b)), Put(" +"), Put(T(c * c)), Put(" +"), Put(T(d * d));
                Put("    (Quadrate von  ");
                prefix = true;
            }
            Put(T(b) + ",");
        }
        if (c != 0) {
            if (!prefix) {
                Put(label("2 Quadratzahlen: "));
                Put(T(c * c)), Put(" + "), Put(T(d * d)), Put("    (Quadrate von  ");
                prefix = true;
            }
            Put(T(c) + ",");
        }
        if (d != 0) {
            if (!prefix) {
                Put(indent + "1 Quadratzahl:  "), Put(T(d * d)), Put("    (Quadrate von  ");
            }
            Put(T(d));
        }
        Put(")"), Put("\r\n");
        lastTermCount_ = termCount;
    }

    ReportHost& host_;
    double n_ = 0;
    int lastTermCount_ = 10;
};

}  // namespace

void LiteralRun(ReportHost& host) {
    Run(host).Go();
}

}  // namespace velgor::reference
