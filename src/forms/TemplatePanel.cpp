/*
 * Builds the template panel by hand-computed geometry and carries template values between its
 * fields and a TemplateRecord. BuildTemplatePanel must run first, since the other functions use
 * the widgets it stores in the form. Sizes are worked out from the font in order: columns, group
 * width, buttons, rows, online fields, note and finally the panel's fixed size, each step building
 * on earlier ones. The buttons and the template list call back into the form's handlers.
 */
#include "forms/TemplatePanel.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <QLabel>

#include "forms/FormLook.h"
#include "forms/Unit1.h"
#include "platform/widgets/Application.h"

namespace kadrio {

void BuildTemplatePanel(TForm1& f) {
  f.Panel1 = new QWidget(&f);
  f.Panel1->hide();
  // The panel is laid out for the font it is shown with in the Templates window. Positions
  // follow the designed layout and move right or down only where a text needs more room.
  f.Panel1->setFont(FormFont());
  QGroupBox* group = f.Settings = new QGroupBox(QStringLiteral("Picture Templates"), f.Panel1);
  const QFontMetrics fm(f.Panel1->font());
  auto textWidth = [&fm](const char* text) { return fm.horizontalAdvance(QString::fromLatin1(text)); };

  f.Country = new TCountryCombo(group);
  f.Country->setEditText(QStringLiteral("UK"));
  f.Button4 = new QPushButton(QStringLiteral("Save"), group);
  f.Button1 = new QPushButton(QStringLiteral("Delete"), group);
  auto field = [group](const char* text) {
    auto* e = new TValidateEdit(group);
    e->setText(QString::fromLatin1(text));
    return e;
  };
  f.H = field("45");
  f.W = field("35");
  f.Min = field("29");
  f.Max = field("34");
  f.Cols = field("4");
  f.Rows = field("2");
  f.Additional = new QPlainTextEdit(group);
  f.Additional->setFrameShape(QFrame::Box);
  // Tab and Shift+Tab move along the panel's tab order instead of typing a tab.
  f.Additional->setTabChangesFocus(true);

  // Each size is the larger of the designed one and what the text needs: three digits 15 wide keep
  // 26, while 24 wide gives 34.
  const int fieldW = std::max(26, fm.horizontalAdvance(QStringLiteral("000")) + 10);
  const int fieldH = std::max(21, f.W->sizeHint().height());
  const int col1 = std::max({textWidth("Height:"), textWidth("Min Size:"), textWidth("Print Cols:")});
  const int col2 = std::max({textWidth("Width:"), textWidth("Max Size:"), textWidth("Print Rows:")});
  // The columns push each other to the right. With fields 26 wide and short labels the designed
  // 65, 105, 162 and 211 hold. With fields 34 wide and a second label 50 wide, they become 65,
  // 111, 166 and 223.
  const int field1X = std::max(65, 15 + col1 + 5);
  const int label2X = std::max(105, field1X + fieldW + 12);
  const int field2X = std::max(162, label2X + col2 + 5);
  const int groupW = std::max(211, field2X + fieldW + 23);

  const int buttonH = std::max(22, f.Button4->sizeHint().height());
  const int deleteW = std::max(39, textWidth("Delete") + 16);
  const int saveW = std::max(39, textWidth("Save") + 16);
  // The top row is laid from the right edge inwards, and the list takes what is left: in a group
  // 211 wide with buttons of 39, Delete is at 156, Save at 116 and the list is 97 wide.
  const int deleteX = groupW - 16 - deleteW;
  const int saveX = deleteX - 1 - saveW;
  const int comboH = std::max(21, f.Country->sizeHint().height());
  const int topY = std::max(23, fm.height() + 6);
  f.Country->setGeometry(16, topY + 1, saveX - 3 - 16, comboH);
  f.Button4->setGeometry(saveX, topY, saveW, buttonH);
  f.Button1->setGeometry(deleteX, topY, deleteW, buttonH);

  auto label = [group](const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromLatin1(text), group);
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  const int step = std::max(27, fieldH + 6);
  const int row0 = std::max(60, topY + std::max(buttonH, comboH) + 15);
  // The extra pixel in the third row belongs to the designed spacing alone: step 27 gives 60, 87
  // and 115, while step 30 gives an even 60, 90 and 120.
  const int rows[] = {row0, row0 + step, row0 + 2 * step + (step == 27 ? 1 : 0)};
  const int labelDown = (fieldH - fm.height()) / 2;
  const struct {
    const char* left;
    TValidateEdit* leftField;
    const char* right;
    TValidateEdit* rightField;
  } grid[] = {{"Height:", f.H, "Width:", f.W}, {"Min Size:", f.Min, "Max Size:", f.Max}, {"Print Cols:", f.Cols, "Print Rows:", f.Rows}};
  for (int i = 0; i < 3; ++i) {
    label(grid[i].left, 15, rows[i] + labelDown);
    grid[i].leftField->setGeometry(field1X, rows[i], fieldW, fieldH);
    label(grid[i].right, label2X, rows[i] + labelDown);
    grid[i].rightField->setGeometry(field2X, rows[i], fieldW, fieldH);
  }

  // The online rows continue the same step, and Pixels ends flush with the right column. From a
  // third row at 115 with step 27 and fields 21 high, they start at 142 and 169, and bottom is
  // 190.
  f.Online = BuildOnlineLimitsFields(group, rows[2] + step, step, field1X, fieldH, field2X + fieldW);

  // The note shows five lines of the text, enough for the shipped templates' notes.
  const int noteY = f.Online.bottom + 7;
  const int noteH = std::max(41, 5 * fm.lineSpacing() + 2 * f.Additional->frameWidth() + 8);
  f.Additional->setGeometry(8, noteY, groupW - 18, noteH);
  QLabel* units = label("All measurements in mm", 11, noteY + noteH + 4);
  // QRect::bottom() is the last row of pixels inside the rectangle, so 1 is added to get the edge
  // below it.
  const int groupH = std::max(207, units->geometry().bottom() + 1 + 6);
  group->setGeometry(6, 5, groupW, groupH);
  f.Panel1->setFixedSize(groupW + 12, groupH + 12);

  // Tab order: Country, Save, W, H, Max, Min, Rows, Cols, Pixels, Max KB, Additional, Delete.
  QWidget* order[] = {f.Country, f.Button4,       f.W,            f.H,          f.Max,       f.Min,
                      f.Rows,    f.Cols,          f.Online.pixels, f.Online.maxKb, f.Additional, f.Button1};
  // setTabOrder links one pair at a time, so the chain has to be set from front to back.
  for (size_t i = 0; i + 1 < std::size(order); ++i) QWidget::setTabOrder(order[i], order[i + 1]);

  // The form is also the context object of the connections, so they end when it is destroyed.
  TForm1* form = &f;
  QObject::connect(f.Country, &TCountryCombo::userSelected, form,
                   [form](int) { Guarded([form] { form->CountrySelect(); }); });
  QObject::connect(f.Button4, &QPushButton::clicked, form, [form] { Guarded([form] { form->Button4Click(); }); });
  QObject::connect(f.Button1, &QPushButton::clicked, form, [form] { Guarded([form] { form->Button1Click(); }); });
}

void ListTemplateNames(TForm1& f, const QStringList& names) {
  f.Country->RebuildList(names);
  // The drop-down is as wide as the longest name needs, so none is cut short.
  QAbstractItemView* view = f.Country->view();
  // Measured in the drop-down's own font, which can differ from the panel's.
  const QFontMetrics fm(view->font());
  int widest = 0;
  for (const QString& n : names) widest = std::max(widest, fm.horizontalAdvance(n));
  // A longest name of 180 with a frame of 1 and a scroll bar of 14 gives 180 + 2 + 24 + 14 = 220.
  view->setMinimumWidth(widest + 2 * view->frameWidth() + 24 +
                        f.Country->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// Counterpart of PanelTemplateRecord: a new template value must be added to both, or it is lost
// between showing and reading back. The name in Country is not part of the record and stays as it
// is.
void ShowTemplateRecord(TForm1& f, const TemplateRecord& r) {
  f.W->SetValue(r.framWidth);
  f.H->SetValue(r.framHeight);
  f.Min->SetValue(r.min);
  f.Max->SetValue(r.max);
  f.Cols->SetValue(r.cols);
  f.Rows->SetValue(r.rows);
  f.Additional->setPlainText(r.additional);
  f.Online.Show(r.online);
}

// Reads what the fields hold now, including edits not yet saved. The online limits are taken as
// text, so an unreadable pixel rule does not fail here.
TemplateRecord PanelTemplateRecord(const TForm1& f) {
  TemplateRecord r;
  r.framWidth = f.W->Value();
  r.framHeight = f.H->Value();
  r.min = f.Min->Value();
  r.max = f.Max->Value();
  r.cols = f.Cols->Value();
  r.rows = f.Rows->Value();
  r.additional = f.Additional->toPlainText();
  r.online = f.Online.Text();
  return r;
}

}  // namespace kadrio
