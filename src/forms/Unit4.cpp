/*
 * Builds the Settings window in code and moves one DataSettings value between the Settings file
 * and the fields. Open reads the file into read_ and ShowValues spreads it over the controls;
 * SaveClick goes the other way, collecting the fields with Values, checking them, writing them and
 * handing them to Form1. read_ is the link between the two directions, since Values starts from it
 * and overwrites just what the window has a field for. SaveClick therefore relies on Open having
 * run before it.
 */
#include "forms/Unit4.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <utility>
#include <QShortcut>
#include <QVBoxLayout>

#include "forms/FormLook.h"
#include "forms/Unit1.h"
#include "imaging/PaperSize.h"
#include "settings/IniFile.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsPath.h"
#include "platform/errors.h"
#include "platform/widgets/Application.h"

namespace kadrio {

// Set by the constructor and cleared by the destructor, so it is null while no settings window
// exists.
TForm4* Form4 = nullptr;

namespace {

// The width fits a sign and seven digits in the field's font, plus 12 pixels. No range is set
// here: values are checked on Save.
TValidateEdit* NumberField(QWidget* parent) {
  auto* e = new TValidateEdit(parent);
  e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-0000000")) + 12);
  return e;
}

// A field with a hint after it on the same row.
QWidget* WithHint(QWidget* field, const char* hint, QWidget* parent) {
  // Adding the field to this row's layout makes the row its parent. The constructor relies on that
  // to find the form row a field belongs to.
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(field);
  h->addWidget(new QLabel(QString::fromUtf8(hint), row));
  h->addStretch(1);
  return row;
}

// An empty text or a lone sign is refused before Value() is asked for a number. The label
// completes the message, as in "Type a number for Gap".
int32_t NumberOf(const TValidateEdit* field, const char* label) {
  const QString text = field->text().trimmed();
  if (text.isEmpty() || text == QStringLiteral("+") || text == QStringLiteral("-"))
    throw Error(std::string("Type a number for ") + label);
  return field->Value();
}

}  // namespace

TForm4::TForm4(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  Form4 = this;
  setWindowTitle(QStringLiteral("Settings"));
  ApplyFormLook(this, QPalette::Button);
  // Closing this window must not count towards ending the application.
  setAttribute(Qt::WA_QuitOnClose, false);

  Quality = NumberField(this);
  Outline = new QCheckBox(QStringLiteral("Draw the frame's outline on the photo"), this);
  Source = new QComboBox(this);
  Source->addItems({QStringLiteral("the window, as shown"), QStringLiteral("the photo's own pixels")});
  Dpi = NumberField(this);
  SizePx = NumberField(this);
  Paper = new QComboBox(this);
  Paper->setEditable(true);
  // A size typed by hand is used as text but not added to the list. The blank entry added next
  // lets the user choose tiling without paper from the list too.
  Paper->setInsertPolicy(QComboBox::NoInsert);
  Paper->addItem(QString());
  Paper->addItems(PaperSizeNames());
  Gap = NumberField(this);
  CutLines = new QCheckBox(QStringLiteral("Cut lines along the gaps"), this);
  SuggestHead = new QCheckBox(QStringLiteral("Suggest the head's marking after loading a photo"), this);
  Straighten = new QCheckBox(QStringLiteral("Straighten a leaning head (capturing from the photo's own pixels)"), this);
  FileName = new QLineEdit(this);
  FileName->setReadOnly(true);
  FileName->setMinimumWidth(FileName->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
  SaveButton = new QPushButton(QStringLiteral("Save"), this);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow(QStringLiteral("JPEG quality:"), WithHint(Quality, "1 to 100", this));
  form->addRow(QString(), Outline);
  form->addRow(QStringLiteral("Capture from:"), Source);
  form->addRow(QStringLiteral("Print resolution:"), WithHint(Dpi, "dpi (0: use the image size)", this));
  form->addRow(QStringLiteral("Image size:"), WithHint(SizePx, "pixels, longer side (0 or -1: as captured)", this));
  form->addRow(QStringLiteral("Paper size:"), WithHint(Paper, "empty: tile without paper", this));
  form->addRow(QStringLiteral("Gap:"), WithHint(Gap, "mm between the photos", this));
  form->addRow(QString(), CutLines);
  form->addRow(QString(), SuggestHead);
  form->addRow(QString(), Straighten);
  form->addRow(QStringLiteral("Settings file:"), FileName);
  // A field beside its hint sits in a row of its own, so the form cannot link the label to it:
  // link each label to its field, and give each field a name a screen reader reads with its
  // hint.
  const std::pair<QWidget*, const char*> names[] = {
      {Quality, "JPEG quality, 1 to 100"},
      {Source, "Capture from"},
      {Dpi, "Print resolution in dpi, 0: use the image size"},
      {SizePx, "Image size in pixels, longer side, 0 or -1: as captured"},
      {Paper, "Paper size, empty: tile without paper"},
      {Gap, "Gap in mm between the photos"},
      {FileName, "Settings file"}};
  // Source and FileName were added to the form directly and still have this window as parent; the
  // others sit in a row made by WithHint. labelForField knows just the widget that was added to
  // the form, so it is given the row in the second case.
  for (const auto& [field, name] : names) {
    field->setAccessibleName(QString::fromUtf8(name));
    QWidget* row = field->parentWidget() == this ? field : field->parentWidget();
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(row))) label->setBuddy(field);
  }
  // The editable combo box takes its typing in an inner line edit, which needs the name as well.
  // This comes after the loop, where the combo box gets its name.
  Paper->lineEdit()->setAccessibleName(Paper->accessibleName());

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(SaveButton);
  buttons->addWidget(CloseButton);
  auto* outer = new QVBoxLayout(this);
  // The window stays at the size its contents ask for and cannot be resized by the user.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  outer->addLayout(form);
  outer->addLayout(buttons);

  // SaveClick throws for a number field left empty, so it runs inside Guarded.
  connect(SaveButton, &QPushButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
  // Hiding keeps the object and whatever was typed, but the next Open overwrites the fields from
  // the file.
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);
  // Escape closes the window without saving, as its close box does.
  new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}

TForm4::~TForm4() {
  // A TForm4 created later has taken the pointer over, and destroying the older one must leave it
  // alone.
  if (Form4 == this) Form4 = nullptr;
}

// The file is read again at each opening, so edits left unsaved are dropped and changes made to
// the file meanwhile appear.
void TForm4::Open() {
  const QString path = SettingsFilePath();
  read_ = ReadDataSettings(TIniFile(path));
  ShowValues(read_);
  FileName->setText(path);
  // Shows a long path from its beginning.
  FileName->setCursorPosition(0);
  // The first time, centred on the main window, as the other windows are.
  if (!placedOnce_ && Form1) {
    placedOnce_ = true;
    // The size must be settled before the centre is computed from width() and height(). Later
    // openings leave the window where the user put it.
    adjustSize();
    move(Form1->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  activateWindow();
}

// Source and SuggestHead treat a value other than 1 as 0: a captureSource of 2 would show as the
// window, and Values would then return 0. The paper size is set as text, so one missing from the
// list still shows.
void TForm4::ShowValues(const DataSettings& s) {
  Quality->SetValue(s.jpegQuality);
  Outline->setChecked(!s.noFrame);
  Source->setCurrentIndex(s.captureSource == 1 ? 1 : 0);
  Dpi->SetValue(s.captureDpi);
  SizePx->SetValue(s.imageSize);
  Paper->setEditText(s.paperSize);
  Gap->SetValue(s.paperGap);
  CutLines->setChecked(s.cutLines);
  SuggestHead->setChecked(s.suggestHead == 1);
  Straighten->setChecked(s.straighten);
}

// Copying read_ first carries over the settings that have no field here. The number fields are
// read in order, so with several empty the message names the first.
DataSettings TForm4::Values() const {
  DataSettings s = read_;
  s.jpegQuality = NumberOf(Quality, "JPEG quality");
  s.noFrame = !Outline->isChecked();
  s.captureSource = Source->currentIndex() == 1 ? 1 : 0;
  s.captureDpi = NumberOf(Dpi, "Print resolution");
  s.imageSize = NumberOf(SizePx, "Image size");
  s.paperSize = Paper->currentText().trimmed();
  s.paperGap = NumberOf(Gap, "Gap");
  s.cutLines = CutLines->isChecked();
  s.suggestHead = SuggestHead->isChecked() ? 1 : 0;
  s.straighten = Straighten->isChecked();
  return s;
}

void TForm4::SaveClick() {
  const DataSettings s = Values();
  CheckDataSettings(s);
  TIniFile ini(SettingsFilePath());
  WriteDataSettings(ini, s);
  // Updated after the write: if writing throws, read_ and the main window both keep the earlier
  // values. The window stays open, and a second Save builds on these.
  read_ = s;
  if (Form1) Form1->ApplyDataSettings(s);
}

}  // namespace kadrio
