#pragma once

#include <string>

namespace velgor {

// The cause of a failed system call, as a German phrase without a final
// full stop ("Auf dem Datenträger ist kein Platz mehr frei"). The program's
// messages are German whatever the locale; rare errors keep the system's
// own text beside their number.
std::string SystemErrorText(int errorNumber);

}  // namespace velgor
