/*
 * Builds the two rows inside a group box and moves their contents to and from OnlineLimitsText as
 * plain text, without parsing the rules. The group box owns the widgets; the returned struct just
 * points to them and can be copied.
 */
#include "forms/OnlineLimitsFields.h"

#include <QLabel>
#include <algorithm>

namespace kadrio {

OnlineLimitsText OnlineLimitsFields::Text() const { return OnlineLimitsText{pixels->text(), maxKb->text()}; }

// The size text passes through the edit's own filter, since setting text from code is not typing;
// the pixel rule is shown as it stands.
void OnlineLimitsFields::Show(const OnlineLimitsText& text) {
  pixels->setText(text.pixels);
  maxKb->setText(TValidateEdit::Filter(text.maxKb));
}

OnlineLimitsFields BuildOnlineLimitsFields(QGroupBox* group, int top, int step, int fieldX, int fieldH, int right) {
  const QFontMetrics fm(group->font());
  const QString pixelsLabel = QStringLiteral("Pixels:");
  const QString maxKbLabel = QStringLiteral("Max KB:");
  // Both fields share one x, set by the wider label: with fieldX 65 and a label 60 wide, it is 15
  // + 60 + 5 = 80.
  const int x = std::max(fieldX, 15 + std::max(fm.horizontalAdvance(pixelsLabel), fm.horizontalAdvance(maxKbLabel)) + 5);
  const int labelDown = (fieldH - fm.height()) / 2;

  OnlineLimitsFields f;
  f.pixels = new QLineEdit(group);
  f.pixels->setPlaceholderText(QStringLiteral("WxH, WxH-WxH or >=WxH"));
  f.pixels->setToolTip(QStringLiteral(
      "The pixel size an online form takes: WxH exactly, WxH-WxH a range, >=WxH at least. Empty: no rule"));
  f.pixels->setGeometry(x, top, right - x, fieldH);
  f.maxKb = new TValidateEdit(group);
  f.maxKb->setToolTip(QStringLiteral("The largest file an online form takes, in kB (1000 bytes). Empty or 0: no limit"));
  f.maxKb->setGeometry(x, top + step, std::max(26, fm.horizontalAdvance(QStringLiteral("000000")) + 10), fieldH);
  for (const auto& [text, y] : {std::pair{pixelsLabel, top}, std::pair{maxKbLabel, top + step}}) {
    auto* l = new QLabel(text, group);
    l->move(15, y + labelDown);
    l->adjustSize();
  }
  f.bottom = top + step + fieldH;
  return f;
}

}  // namespace kadrio
