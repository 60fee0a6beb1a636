#pragma once
// The names a screen reader reads for the main window's photo view and for every field of the
// template panel (shown in the Templates window). The panel's fields sit beside labels the
// panel places by hand, so no label is linked to a field by the layout.
namespace kadrio {

class TForm1;

// Names the photo view and each field of the template panel; call once the panel is built.
void NameMainWindowParts(TForm1& form);

}  // namespace kadrio
