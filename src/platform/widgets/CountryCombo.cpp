#include "platform/widgets/CountryCombo.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace kadrio {

TCountryCombo::TCountryCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // With duplicates allowed, Enter never looks the text up in the list.
  setDuplicatesEnabled(true);
  // Completion is ours: no Qt completer, no inline completion.
  setCompleter(nullptr);
  QLineEdit* edit = lineEdit();
  // QComboBox selects a matching entry and reports it as activated when its
  // edit loses the focus or Enter is pressed; a user who saved a template and
  // moves on would have it reloaded over his edits. Only our completion and
  // real picks select an entry.
  disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
  disconnect(edit, &QLineEdit::returnPressed, this, nullptr);
  // Keys sent to the edit itself pass our filter; keys sent to the box reach
  // keyPressEvent, which QComboBox would otherwise hand on to the edit.
  edit->installEventFilter(this);
  // A pick with the mouse from the list, a step with the arrow keys or the
  // wheel: QComboBox reports those as activated, never a selection by code.
  connect(this, &QComboBox::activated, this, &TCountryCombo::userSelected);
}

int TCountryCombo::FindPrefix(const QString& prefix) const {
  for (int i = 0; i < count(); ++i)
    if (itemText(i).startsWith(prefix, Qt::CaseInsensitive)) return i;
  return -1;
}

void TCountryCombo::RebuildList(const QStringList& names) {
  QLineEdit* edit = lineEdit();
  const QString text = edit->text();
  const int caret = edit->cursorPosition();
  {
    // The edit's text changes only for a moment here; nobody hears of it.
    const QSignalBlocker block(edit);
    clear();
    addItems(names);  // selects the first entry when the list was empty
    setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(caret);
  }
}

bool TCountryCombo::SelectByName(const QString& name) {
  for (int i = 0; i < count(); ++i) {
    if (itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
      setCurrentIndex(i);
      lineEdit()->setText(itemText(i));  // also when the entry was selected already
      return true;
    }
  }
  return false;
}

void TCountryCombo::DeselectKeepingText() {
  if (currentIndex() < 0) return;
  QLineEdit* edit = lineEdit();
  const QString text = edit->text();
  const int caret = edit->cursorPosition();
  const QSignalBlocker block(edit);
  setCurrentIndex(-1);  // would empty the edit
  edit->setText(text);
  edit->setCursorPosition(caret);
}

bool TCountryCombo::Complete(QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const QString typed = event->text();
  if (typed.isEmpty()) return false;
  for (const QChar c : typed)
    if (!c.isPrint()) return false;  // Tab, Escape, Backspace and the like

  QLineEdit* edit = lineEdit();
  const QString text = edit->text();
  const QString candidate = (edit->hasSelectedText() ? text.left(edit->selectionStart()) : text) + typed;
  const int index = FindPrefix(candidate);
  if (index < 0) return false;

  const int before = currentIndex();
  const QString completed = candidate + itemText(index).mid(candidate.size());
  setCurrentIndex(index);
  edit->setText(completed);
  edit->setSelection(static_cast<int>(candidate.size()), static_cast<int>(completed.size() - candidate.size()));
  event->accept();
  if (index != before) emit userSelected(index);
  return true;
}

void TCountryCombo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Backspace) {
    QComboBox::keyPressEvent(event);
    DeselectKeepingText();
    return;
  }
  if (Complete(event)) return;
  QComboBox::keyPressEvent(event);
}

bool TCountryCombo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Backspace) {
      static_cast<QObject*>(lineEdit())->event(key);
      DeselectKeepingText();
      return true;
    }
    if (Complete(key)) return true;
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace kadrio
