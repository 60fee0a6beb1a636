#pragma once
// A one-line edit for a signed whole number (the template fields, the head
// size). It keeps the text a number can be read from: digits anywhere, a sign
// only in front. No range is enforced and the text colour never changes with
// the value.
#include <QLineEdit>
#include <QString>
#include <cstdint>

class QKeyEvent;

namespace kadrio {

class TValidateEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TValidateEdit(QWidget* parent = nullptr);

  // The text as a signed 32-bit integer; 0 when it is empty, a lone sign, out
  // of range or no number at all.
  int32_t Value() const;
  // Shows the value in decimal ("-" for a negative one).
  void SetValue(int32_t value);

  // The typing rule: whether character c may go in at position (the caret, or
  // the start of the selection) of a text that already holds a sign or not.
  // Digits 0 to 9 anywhere; "+" or "-" only at position 0, and there only when
  // the text holds no sign yet or some text is selected (the sign then
  // replaces the selection).
  static bool Accepts(QChar c, int position, bool textHasSign, bool hasSelection);
  // Text put in as a whole (a paste, a drop) with every character removed that
  // could not have been typed where it ends up: the characters are taken as
  // if typed one by one at the end, so only a sign that comes first stays.
  static QString Filter(const QString& text);
  static int32_t ParseValue(const QString& text);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static QString FilterKeepingCaret(const QString& text, int* caret);
  void AfterEdit();
  void ApplyFilter();
  bool typing_ = false;   // inside a key press we have already checked
  int eventDepth_ = 0;    // inside event(): filter when it returns
  bool filterDue_ = false;
};

}  // namespace kadrio
