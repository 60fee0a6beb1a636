#include "forms/Unit2.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>

#include "forms/FormLook.h"
#include "forms/Unit1.h"
#include "imaging/PictureLimits.h"
#include "imaging/Tiling.h"
#include "imaging/bitmapstuff.h"
#include "platform/JpegOutput.h"
#include "platform/numbers.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/KeyCodes.h"
#include "platform/widgets/TrueSizePrint.h"

namespace kadrio {

TForm2* Form2 = nullptr;
bool Tiled = false;

namespace {
constexpr int kStatusBarHeight = 23;
// Template values multiply as 32-bit integers do.
int32_t Product32(int32_t a, int32_t b) { return static_cast<int32_t>(int64_t(a) * b); }
const char* const kSaveFilter = "JPEG Image |*.jpg;*.jpeg";
}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
  Form2 = this;
  setWindowTitle(QStringLiteral("Kadrio"));
  ApplyFormLook(this, QPalette::Midlight);

  Image1 = new TImageRect(this);
  Image1->Settings() = ViewSettings{false, true, false};
  Image1->SetPicture(QImage());
  Image1->setContextMenuPolicy(Qt::CustomContextMenu);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusText = new QLabel(StatusBar1);
  StatusBar1->addWidget(StatusText, 1);
  NoticeText = new QLabel(StatusBar1);
  StatusBar1->addPermanentWidget(NoticeText);

  BL = new TBitMapList(this);

  PopupMenu1 = new QMenu(this);
  auto add = [this](const char* caption, void (TForm2::*handler)()) {
    QAction* a = PopupMenu1->addAction(QString::fromLatin1(caption));
    connect(a, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    return a;
  };
  Resize1 = add("Resize to view", &TForm2::Resize1Click);
  iletheimage1 = add("Tile images", &TForm2::iletheimage1Click);
  LIghtenimage1 = add("Lighten image", &TForm2::LIghtenimage1Click);
  Darkenimage1 = add("Darken image", &TForm2::Darkenimage1Click);
  Contrast1 = add("Contrast+", &TForm2::Contrast1Click);
  Contrast2 = add("Contrast-", &TForm2::Contrast2Click);
  Sharpenimage1 = add("Sharpen image", &TForm2::Sharpenimage1Click);
  UNDO1 = add("UNDO", &TForm2::UNDO1Click);
  N1 = PopupMenu1->addSeparator();
  Copy1 = add("Copy to clipboard", &TForm2::Copy1Click);
  Saveanimage1 = add("Save as a JPEG", &TForm2::Saveanimage1Click);
  Print1 = add("Print", &TForm2::Print1Click);
  // The keys are handled by FormKeyDown; the menu only shows them.
  const std::pair<QAction*, QKeySequence> shortcuts[] = {
      {UNDO1, QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {Copy1, QKeySequence(Qt::CTRL | Qt::Key_C)},
      {Saveanimage1, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {Print1, QKeySequence(Qt::CTRL | Qt::Key_P)}};
  for (const auto& [action, keys] : shortcuts) {
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
  }
  connect(Image1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(Image1->mapToGlobal(pos)); });

  setFocusPolicy(Qt::StrongFocus);
  resize(258, 240 + kStatusBarHeight);
  LayoutChildren();
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

// ---------------------------------------------------------------- events

void TForm2::LayoutChildren() {
  Image1->setGeometry(0, 0, width(), std::max(0, height() - kStatusBarHeight));
  StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

void TForm2::resizeEvent(QResizeEvent* event) {
  LayoutChildren();
  QWidget::resizeEvent(event);
  FormResize();
}

void TForm2::showEvent(QShowEvent* event) {
  if (!centredOnce_ && Form1) {
    centredOnce_ = true;
    const QRect main = Form1->frameGeometry();
    move(main.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  QWidget::showEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  FormKeyDown(VirtualKeyOf(*event), event->modifiers());
  QWidget::keyPressEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  event->accept();
}

void TForm2::FormResize() {
  StatusText->setText(QStringLiteral("   Image Size:%1x%2 pixels")
                          .arg(Image1->DisplayedWidth())
                          .arg(Image1->DisplayedHeight()));
}

void TForm2::FormKeyDown(uint16_t key, Qt::KeyboardModifiers shift) {
  if (!shift.testFlag(Qt::ControlModifier)) return;
  switch (key) {
    case VK_C: Copy1->trigger(); break;
    case VK_S: Saveanimage1->trigger(); break;
    case VK_P: Print1->trigger(); break;
    case VK_Z: UNDO1->trigger(); break;
    default: break;
  }
}

void TForm2::FormCloseQuery() { BL->Clear(); }

// ---------------------------------------------------------------- hand-over

void TForm2::TakeCapture(const QImage& captured) {
  Image1->SetPicture(captured);
  BL->Clear();
  TakeTemplateSize();
  Tiled = false;
  show();
  raise();
  activateWindow();
}

void TForm2::ShowCaptureNotice(const QString& notice) { NoticeText->setText(notice); }

void TForm2::TakeTemplateSize() { setWindowTitle(Form1->windowTitle()); }

// ---------------------------------------------------------------- sheet

void TForm2::iletheimage1Click() {
  const int32_t cols = Form1->Cols->Value();
  const int32_t rows = Form1->Rows->Value();
  const int32_t framWidth = Form1->W->Value();
  const int32_t framHeight = Form1->H->Value();
  Image1->SetPicture(TileImage(Picture(), cols, rows));
  Tiled = true;
  const double mmPerInch = static_cast<double>(MmPerInch);
  SheetWidthMm = Product32(cols, framWidth);
  SheetHeightMm = Product32(rows, framHeight);
  SheetWidthIn = Product32(cols, framWidth) / mmPerInch;
  SheetHeightIn = Product32(rows, framHeight) / mmPerInch;
  const QLocale locale;
  auto one = [&](long double v) { return locale.toString(static_cast<double>(v), 'f', 1); };
  setWindowTitle(QStringLiteral("%1mm(%2in) %3mm(%4in)")
                     .arg(one(SheetHeightMm), one(SheetHeightIn), one(SheetWidthMm), one(SheetWidthIn)));
}

void TForm2::Resize1Click() {
  const TRect r = Image1->DisplayedRect();
  CheckMadePictureSize(r.Width(), r.Height(), "Resize to view");
  ResizeToRect(Picture(), r, 5);
  Image1->PictureChanged();
}

// ---------------------------------------------------------------- adjustments

template <class Change>
void TForm2::Adjust(Change change) {
  BL->Insert(Picture(), 0);
  change(Picture());
  Image1->PictureChanged();
}

void TForm2::LIghtenimage1Click() { Adjust([](QImage& p) { Lighten(p, 10); }); }
void TForm2::Darkenimage1Click() { Adjust([](QImage& p) { Darken(p, 10); }); }
void TForm2::Contrast1Click() { Adjust([](QImage& p) { Contrast(p, 10); }); }
void TForm2::Contrast2Click() { Adjust([](QImage& p) { Contrast(p, -10); }); }
void TForm2::Sharpenimage1Click() { Adjust([](QImage& p) { Sharpen(p, 2.0f); }); }

void TForm2::UNDO1Click() {
  if (BL->Count() > 0) {
    BL->Get(0, Picture());
    BL->Delete(0);
  }
  Image1->PictureChanged();
}

// ---------------------------------------------------------------- output

void TForm2::Copy1Click() { CopyPictureToClipboard(Picture()); }

void TForm2::Saveanimage1Click() {
  QString path = dialogs::hooks().savePicture(this, dialogs::ToQtFilter(QString::fromLatin1(kSaveFilter)),
                                              QStringLiteral("jpg"));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".jpg");
  const SaveJpegResult result =
      SaveJpeg(Picture(), path, Form1->JpegQuality, Form1->Cols->Value(), Form1->W->Value());
  if (!result.densityWritten) dialogs::ShowPlainMessage(result.notice);
}

void TForm2::Print1Click() {
  int32_t width = Form1->W->Value();
  int32_t height = Form1->H->Value();
  if (Tiled) {
    width = Product32(width, Form1->Cols->Value());
    height = Product32(height, Form1->Rows->Value());
  }
  PrintAtTrueSize(Picture(), width, height, this);
}

}  // namespace kadrio
