#pragma once
#include <QStringList>

namespace kadrio {
// Creates the windows in order (main, result, Templates, Settings), moves the template panel
// into the Templates window and shows the main window.
void CreateForms();
// Opens the first non-empty argument as a photo ("kadrio FILE", the desktop's "Open with"),
// as a dropped file is loaded; any further arguments are ignored.
void OpenStartFiles(const QStringList& arguments);
// Destroys them again (tests create a fresh set for each case).
void DestroyForms();
}  // namespace kadrio
