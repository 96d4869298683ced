/*
 * Maps an error number to a fixed German phrase through one switch, and leaves numbers without a
 * case to the C library's description. The number comes in as an argument and errno is not read
 * here, so a caller can save it before later calls overwrite it.
 */
#include "system_error_text.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace velgor {

std::string SystemErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
            // Umlauts are written as escapes, so the literals do not depend on the encoding this
            // source is saved in.
            return "Auf dem Datentr\u00e4ger ist kein Platz mehr frei";
        case EDQUOT:
            return "Das Speicherkontingent auf dem Datentr\u00e4ger ist ersch\u00f6pft";
        case EACCES:
        case EPERM:
            return "Der Zugriff auf den Ordner oder die Datei wurde verweigert";
        case ENOENT:
            return "Den Ordner gibt es nicht";
        case ENOTDIR:
            return "Ein Teil des Pfades ist kein Ordner";
        case EISDIR:
            return "Unter diesem Namen gibt es schon einen Ordner";
        case EROFS:
            return "Der Datentr\u00e4ger ist schreibgesch\u00fctzt";
        case EFBIG:
            return "Die Datei ist f\u00fcr den Datentr\u00e4ger zu gro\u00df";
        case ENAMETOOLONG:
            return "Der Dateiname ist zu lang";
        case EIO:
            return "Beim Schreiben auf den Datentr\u00e4ger ist ein Ein-/Ausgabefehler aufgetreten";
        case EPIPE:
            return "Der Empf\u00e4nger hat die Verbindung geschlossen";
        case EBADF:
            return "Die Ausgabe ist nicht ge\u00f6ffnet";
        // EMFILE is the limit of the process, ENFILE that of the whole system; both get one text.
        case EMFILE:
        case ENFILE:
            return "Es sind zu viele Dateien ge\u00f6ffnet";
        default: {
            char buffer[256];
            // The GNU strerror_r returns the text, which need not be in buffer.
            const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
            // The string copies the text while buffer still exists. With ECHILD, 10 on Linux, the
            // C locale gives "Systemfehler 10 (No child processes)".
            return "Systemfehler " + std::to_string(errorNumber) + " (" + text + ")";
        }
    }
}

}  // namespace velgor
