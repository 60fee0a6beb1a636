#pragma once
// The template name box: an editable combo box whose list holds the template
// names in file order, with its own completion of typed names.
//
// Typing a printable character forms a candidate (the text before the
// selection, or the whole text when nothing is selected, followed by the
// character). When an entry begins with the candidate (letter case ignored),
// the first such entry is selected, the text becomes the candidate followed by
// the rest of the entry's name, and that rest is selected so the next
// character replaces it. When no entry begins with it, the character is typed
// as usual and the selected entry stays. Backspace edits as usual and leaves
// no entry selected.
//
// userSelected(index) tells the user chose an entry: by completion to an entry
// other than the one selected before, by picking it from the list with the
// mouse, or by stepping to it with the arrow keys. It is never emitted when
// the program selects an entry, nor when the box merely loses the focus or
// Enter is pressed while its text equals an entry's name.
#include <QComboBox>
#include <QString>
#include <QStringList>

class QKeyEvent;

namespace kadrio {

class TCountryCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit TCountryCombo(QWidget* parent = nullptr);

  // Empties the list and fills it with names in this order. The edit text is
  // the same before and after, and no entry is selected.
  void RebuildList(const QStringList& names);
  // Selects the first entry equal to name, letter case ignored, and shows the
  // entry's own spelling. Without a match the text and the selection stay as
  // they are. Returns whether an entry matched. Never emits userSelected.
  bool SelectByName(const QString& name);
  // The first entry beginning with prefix, letter case ignored, or -1.
  int FindPrefix(const QString& prefix) const;

 signals:
  void userSelected(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Completes a typed printable character; false when the key is not one or
  // no entry begins with the candidate, so it is typed as usual.
  bool Complete(QKeyEvent* event);
  // No entry selected, the edit text and caret left as they are.
  void DeselectKeepingText();
};

}  // namespace kadrio
