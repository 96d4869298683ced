#pragma once

class QCoreApplication;

namespace velgor {

// Loads Qt's own German texts (context menus, scroll bar menus, shortcut
// names, standard dialogs) whatever the user's locale, since the whole
// window is German. Without the translations installed the program still
// runs, with Qt's English texts; the result says whether they were found.
bool InstallGermanTexts(QCoreApplication& app);

}  // namespace velgor
