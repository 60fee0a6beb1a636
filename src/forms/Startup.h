#pragma once

namespace kadrio {
// Creates the windows in order (main, result, Templates, Settings), moves the template panel
// into the Templates window and shows the main window.
void CreateForms();
// Destroys them again (tests create a fresh set for each case).
void DestroyForms();
}  // namespace kadrio
