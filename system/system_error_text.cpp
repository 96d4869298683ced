/*
 * Turns an errno value into a German phrase for a message. A lookup over the expected causes comes
 * first, and a number it does not know falls back to text built from the number and its symbolic
 * name. The variant for failed writes first asks the system about the descriptor when the number
 * alone is ambiguous, then uses the same lookup. No state is kept between calls, and errno itself
 * is not read here, so callers pass in the number they saved.
 */
#include "system_error_text.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velgor {

namespace {

// The causes a write, an open or a rename can meet on a desktop: files,
// devices, pipes, sockets and network file systems.
const char* GermanCause(int errorNumber) {
    switch (errorNumber) {
        // WriteStall also gives ENOSPC for a write that returned 0, so this phrase covers that
        // case as well.
        case ENOSPC:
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
        case EMFILE:
        case ENFILE:
            return "Es sind zu viele Dateien ge\u00f6ffnet";
        // EWOULDBLOCK has the same value on Linux, so a label of its own would be a duplicate case
        // and not compile.
        case EAGAIN:
            return "Das Ziel nimmt zurzeit nichts an";
        case ENOMEM:
        case ENOBUFS:
            return "Der Arbeitsspeicher reicht nicht aus";
        case EINVAL:
            return "Der Vorgang ist f\u00fcr dieses Ziel nicht zul\u00e4ssig";
        case ENXIO:
        case ENODEV:
            return "Das Ger\u00e4t gibt es nicht oder es ist nicht bereit";
        case EBUSY:
        case ETXTBSY:
            return "Die Datei oder das Ger\u00e4t ist belegt";
        case EEXIST:
            return "Unter diesem Namen gibt es schon eine Datei";
        case EXDEV:
            return "Datei und Ziel liegen auf verschiedenen Datentr\u00e4gern";
        case ELOOP:
            return "Der Pfad enth\u00e4lt zu viele symbolische Verkn\u00fcpfungen";
        case EMLINK:
            return "Der Ordner hat zu viele Eintr\u00e4ge";
        case ECONNRESET:
        case ECONNABORTED:
        case ENOTCONN:
        case ESHUTDOWN:
            return "Die Verbindung zum Empf\u00e4nger ist abgebrochen";
        case ETIMEDOUT:
            return "Die Verbindung hat zu lange nicht geantwortet";
        case ENETDOWN:
        case ENETUNREACH:
        case EHOSTUNREACH:
        case EHOSTDOWN:
            return "Das Netzwerk ist nicht erreichbar";
        case ESTALE:
            return "Die Datei auf dem Netzlaufwerk ist nicht mehr g\u00fcltig";
        case EREMOTEIO:
            return "Auf dem entfernten Rechner ist ein Ein-/Ausgabefehler aufgetreten";
        case ENOMEDIUM:
            return "Im Laufwerk ist kein Datentr\u00e4ger";
        // ENOTSUP shares this value on Linux and lands here too.
        case EOPNOTSUPP:
            return "Das Dateisystem unterst\u00fctzt diesen Vorgang nicht";
        case EINTR:
            return "Der Vorgang wurde durch ein Signal unterbrochen";
        default:
            // Null tells SystemErrorText to build the fallback text.
            return nullptr;
    }
}

}  // namespace

std::string SystemErrorText(int errorNumber) {
    if (const char* cause = GermanCause(errorNumber)) {
        return cause;
    }
    // The symbolic name is the same in every language; the system's own
    // description would be English or in the user's locale.
    const char* name = strerrorname_np(errorNumber);
    std::string text = "Systemfehler " + std::to_string(errorNumber);
    // The name is null for a number the C library does not know; 9999, say, then gives just
    // "Systemfehler 9999".
    if (name != nullptr) {
        text += std::string(" (") + name + ")";
    }
    return text;
}

std::string WriteErrorText(int errorNumber, int fd) {
    // F_GETFL succeeds on an open descriptor whatever its access mode, so a result other than -1
    // means that only the write access is missing. The test of errorNumber comes first, so other
    // errors cost no system call.
    if (errorNumber == EBADF && ::fcntl(fd, F_GETFL) != -1) {
        return "Die Ausgabe ist nicht zum Schreiben ge\u00f6ffnet";
    }
    // EBADF on a descriptor that is not open ends here and gets the lookup's "nicht geöffnet"
    // phrase.
    return SystemErrorText(errorNumber);
}

}  // namespace velgor
