#pragma once

#include <string>

namespace velgor {

// The cause of a failed system call, as a German phrase without a final
// full stop ("Auf dem Datenträger ist kein Platz mehr frei"). The program's
// messages are German whatever the locale; a rare error is named by its
// number and its symbolic name ("Systemfehler 71 (EPROTO)").
std::string SystemErrorText(int errorNumber);

// The same for a failed write to `fd`, which tells a descriptor that is
// open, only not for writing, from one that is not open: both fail with
// EBADF.
std::string WriteErrorText(int errorNumber, int fd);

}  // namespace velgor
