#pragma once

#include <QtGlobal>

namespace velgor::bench {

// The window benchmarks need no screen; a platform set by the caller wins.
inline void DefaultToOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

}  // namespace velgor::bench
