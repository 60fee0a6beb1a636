#include "platform/widgets/ValidateEdit.h"

#include <QKeyEvent>
#include <limits>

namespace kadrio {

namespace {
bool IsSign(QChar c) { return c == u'+' || c == u'-'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

TValidateEdit::TValidateEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Typed keys are checked before they reach the text. Everything else the
  // user puts in (paste by key, menu or middle button, a drop, an input
  // method) arrives here as a whole and is filtered afterwards.
  connect(this, &QLineEdit::textEdited, this, &TValidateEdit::AfterEdit);
}

bool TValidateEdit::Accepts(QChar c, int position, bool textHasSign, bool hasSelection) {
  if (IsDigit(c)) return true;
  if (IsSign(c)) return position == 0 && (!textHasSign || hasSelection);
  return false;
}

QString TValidateEdit::Filter(const QString& text) { return FilterKeepingCaret(text, nullptr); }

QString TValidateEdit::FilterKeepingCaret(const QString& text, int* caret) {
  QString kept;
  kept.reserve(text.size());
  int newCaret = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (Accepts(c, static_cast<int>(kept.size()), !kept.isEmpty() && IsSign(kept[0]), false)) kept += c;
    if (caret && i < *caret) newCaret = static_cast<int>(kept.size());
  }
  if (caret) *caret = newCaret;
  return kept;
}

int32_t TValidateEdit::ParseValue(const QString& text) {
  qsizetype i = 0;
  bool negative = false;
  if (!text.isEmpty() && IsSign(text[0])) {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i == text.size()) return 0;
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return 0;
    v = v * 10 + (text[i].unicode() - u'0');
    if (v > limit) return 0;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(v);
}

int32_t TValidateEdit::Value() const { return ParseValue(text()); }

void TValidateEdit::SetValue(int32_t value) { setText(QString::number(value)); }

void TValidateEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    QLineEdit::keyPressEvent(event);  // filtered in AfterEdit
    return;
  }
  const QString typed = event->text();
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
  bool printable = !typed.isEmpty() && !shortcut;
  for (const QChar c : typed) printable = printable && c.isPrint();
  if (printable) {
    const bool selected = hasSelectedText();
    const int position = selected ? selectionStart() : cursorPosition();
    const QString current = text();
    const bool hasSign = current.contains(u'+') || current.contains(u'-');
    for (const QChar c : typed) {
      if (!Accepts(c, position, hasSign, selected)) {
        event->accept();  // refused: the key is used up and changes nothing
        return;
      }
    }
  }
  // An accepted character or a control key (Backspace, arrows, undo...).
  typing_ = true;
  QLineEdit::keyPressEvent(event);
  typing_ = false;
}

bool TValidateEdit::event(QEvent* event) {
  ++eventDepth_;
  const bool result = QLineEdit::event(event);
  --eventDepth_;
  if (eventDepth_ == 0 && filterDue_) {
    filterDue_ = false;
    ApplyFilter();
  }
  return result;
}

// textEdited arrives while QLineEdit is still finishing the change (it goes on
// to report the text it had); changing the text from inside would leave the
// last textChanged with the unfiltered text. So the filter runs once the
// change is over: when the event that made it returns, or, for a change made
// outside our events (the context menu's Paste), from the event loop.
void TValidateEdit::AfterEdit() {
  if (typing_) return;
  if (eventDepth_ > 0) {
    filterDue_ = true;
    return;
  }
  QMetaObject::invokeMethod(this, &TValidateEdit::ApplyFilter, Qt::QueuedConnection);
}

void TValidateEdit::ApplyFilter() {
  const QString current = text();
  // The caret stays after the same kept character it followed before.
  int caret = cursorPosition();
  const QString filtered = FilterKeepingCaret(current, &caret);
  if (filtered == current) return;
  setText(filtered);
  setCursorPosition(caret);
}

}  // namespace kadrio
