/*
 * Checks the German error texts: none of the C library's wording, a numbered fallback for errors
 * without a sentence, and EBADF worded by the state of the descriptor.
 */
#include "system_error_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace velgor {
namespace {

// The test runs in the C locale, where the system's own texts are English:
// none of them may show through, whatever the error.
TEST(SystemErrorText, GermanForEveryError) {
    // 1 to 133 is the range of errno numbers Linux uses.
    for (int error = 1; error < 134; ++error) {
        const std::string text = SystemErrorText(error);
        const std::string english = std::strerror(error);
        EXPECT_EQ(text.find(english), std::string::npos) << error << ": " << text;
        EXPECT_FALSE(text.empty()) << error;
        EXPECT_NE(text.back(), '.') << error << ": " << text;
    }
    EXPECT_EQ(SystemErrorText(ENOSPC), "Auf dem Datentr\u00e4ger ist kein Platz mehr frei");
    // EPROTO gets no sentence, only number and name; 100000 has no name, so the number stands
    // alone.
    EXPECT_EQ(SystemErrorText(EPROTO), "Systemfehler 71 (EPROTO)");
    EXPECT_EQ(SystemErrorText(100000), "Systemfehler 100000");
}

TEST(WriteErrorText, TellsAReadOnlyDescriptorFromAClosedOne) {
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    // Once closed, this number stays unused, as nothing is opened before the checks below.
    const int closed = ::dup(readOnly);
    ASSERT_GE(closed, 0);
    ::close(closed);
    EXPECT_EQ(WriteErrorText(EBADF, readOnly), "Die Ausgabe ist nicht zum Schreiben ge\u00f6ffnet");
    EXPECT_EQ(WriteErrorText(EBADF, closed), "Die Ausgabe ist nicht ge\u00f6ffnet");
    EXPECT_EQ(WriteErrorText(ENOSPC, readOnly), SystemErrorText(ENOSPC));
    ::close(readOnly);
}

}  // namespace
}  // namespace velgor
