#pragma once
// The template panel of the main window (shown in the Templates window): the template's name,
// Save and Delete, the size fields, the online limits and the note. Built and filled here; the
// window's handlers (CountrySelect, Button4Click, Button1Click) stay in the window.
#include "forms/TemplateRecord.h"

namespace kadrio {

class TForm1;

// Creates the panel's widgets into the window's fields, lays them out for the panel's font,
// sets the tab order and wires the name list and the two buttons to the window's handlers.
void BuildTemplatePanel(TForm1& form);

// Lists the names in the panel's name list, its drop-down wide enough for the longest.
void ListTemplateNames(TForm1& form, const QStringList& names);

// Shows a record in the panel's fields.
void ShowTemplateRecord(TForm1& form, const TemplateRecord& record);

// The record the panel's fields hold.
TemplateRecord PanelTemplateRecord(const TForm1& form);

}  // namespace kadrio
