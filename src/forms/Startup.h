#pragma once

namespace kadrio {
// Creates the three windows in order (main, result, Templates), moves the template panel
// into the Templates window and shows the main window.
void CreateForms();
// Destroys them again (tests create a fresh set for each case).
void DestroyForms();
}  // namespace kadrio
