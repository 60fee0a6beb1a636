/*
 * Sets the fixed English accessible names on the main window's widgets, walking a table that pairs
 * each field with its text. It reads the form's widget pointers directly, so they must already
 * exist.
 */
#include "forms/AccessibleNames.h"

#include <QLineEdit>
#include <utility>

#include "forms/Unit1.h"

namespace kadrio {

void NameMainWindowParts(TForm1& form) {
  form.Image1->setAccessibleName(QStringLiteral("Photo"));
  form.Image1->setAccessibleDescription(
      QStringLiteral("Drag from the top of the head down to the chin to mark it. Menu key: the window's menu."));
  const std::pair<QWidget*, const char*> fields[] = {
      {form.Country, "Template name"},
      {form.W, "Width, mm"},
      {form.H, "Height, mm"},
      {form.Min, "Min Size of the head, mm"},
      {form.Max, "Max Size of the head, mm"},
      {form.Cols, "Print Cols"},
      {form.Rows, "Print Rows"},
      {form.Online.pixels, "Pixels for online forms"},
      {form.Online.maxKb, "Max KB, the largest file in kB of 1000 bytes"},
      {form.Additional, "Note"},
  };
  for (const auto& [field, name] : fields) field->setAccessibleName(QString::fromUtf8(name));
  // The text field inside Country is a widget of its own, so it takes the same name too.
  if (QLineEdit* typed = form.Country->lineEdit()) typed->setAccessibleName(form.Country->accessibleName());
}

}  // namespace kadrio
