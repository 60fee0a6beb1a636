/*
 * Runs the result window, which receives each captured picture from the main window and lets the
 * user tile, adjust, undo, copy, save and print it. TakeCapture starts afresh with a single photo
 * and an empty UNDO list; after that the menu actions drive everything, and FormKeyDown triggers
 * the same actions. The picture lives in Image1 and State tells what it is: a photo, a plain sheet
 * or a paper sheet. Save, copy and print work out their real size from State and the template
 * panel of Form1. BL holds the earlier pictures and history_ the state, caption and background
 * text of each, so the two lists must grow and shrink together.
 */
#include "forms/Unit2.h"

#include <QCloseEvent>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>

#include "forms/BackgroundCommands.h"
#include "forms/FormLook.h"
#include "forms/Unit1.h"
#include "forms/PhotoCheckWindow.h"
#include "photo/PlainBackground.h"
#include "photo/Sheets.h"
#include "imaging/PaperSheet.h"
#include "imaging/PaperSize.h"
#include "platform/PictureLimits.h"
#include "imaging/Tiling.h"
#include "imaging/bitmapstuff.h"
#include "output/JpegFit.h"
#include "output/JpegOutput.h"
#include "output/SaveName.h"
#include "output/SaveReport.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BusyCursor.h"
#include "platform/widgets/Clipboard.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/KeyCodes.h"
#include "platform/widgets/TrueSizePrint.h"

namespace kadrio {

// Set by the constructor and cleared by the destructor; the main window hands its captures over
// through it.
TForm2* Form2 = nullptr;
// Mirrors State.kind for a plain yes or no; SetState and UNDO1Click set it wherever they change
// State.
bool Tiled = false;

namespace {
// Template values multiply as 32-bit integers do.
int32_t Product32(int32_t a, int32_t b) { return static_cast<int32_t>(int64_t(a) * b); }
// Kept in the "description|patterns" form and turned into Qt's form by dialogs::ToQtFilter when
// the dialog opens.
const char* const kSaveFilter = "JPEG Image |*.jpg;*.jpeg";

// The caption of a sheet: its height, then its width, in millimetres and inches.
QString SheetCaption(long double heightMm, long double heightIn, long double widthMm, long double widthIn) {
  auto one = [](long double v) { return FormatOneDecimal(v); };
  return QStringLiteral("%1mm(%2in) %3mm(%4in)").arg(one(heightMm), one(heightIn), one(widthMm), one(widthIn));
}
}  // namespace

// The order matters here: the status bar, the menu and its actions must exist before the photo
// check panel at the end, which is given all of them.
TForm2::TForm2(QWidget* parent) : QWidget(parent) {
  Form2 = this;
  setWindowTitle(QStringLiteral("Kadrio"));
  ApplyFormLook(this, QPalette::Midlight);

  Image1 = new TImageRect(this);
  Image1->Settings() = ViewSettings{false, true, false};
  Image1->SetPicture(QImage());
  Image1->setContextMenuPolicy(Qt::CustomContextMenu);
  Image1->setAccessibleName(QStringLiteral("Result picture"));
  Image1->setAccessibleDescription(
      QStringLiteral("The captured photo or sheet. Menu key or Shift+F10: tile, adjust, save or print it."));

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusText = new QLabel(StatusBar1);
  StatusBar1->addWidget(StatusText, 1);
  NoticeText = new QLabel(StatusBar1);
  StatusBar1->addPermanentWidget(NoticeText);
  BackgroundText = new QLabel(StatusBar1);
  BackgroundText->setAccessibleName(QStringLiteral("Background"));
  StatusBar1->addPermanentWidget(BackgroundText);
  // The first line is the ordinary status bar; the others start hidden.
  StatusLines[0] = StatusBar1;
  for (size_t i = 1; i < StatusLines.size(); ++i) {
    StatusLines[i] = new QStatusBar(this);
    StatusLines[i]->setSizeGripEnabled(false);
    StatusLines[i]->hide();
  }
  // A text that changes asks its bar to lay out again: the texts are then put on their lines.
  for (QStatusBar* line : StatusLines) line->installEventFilter(this);

  BL = new TBitMapList(this);

  PopupMenu1 = new QMenu(this);
  // Makes one menu entry. The handler runs inside Guarded both from the menu and from FormKeyDown,
  // because both go through the action. An Error thrown by a command, such as a refused save,
  // therefore meets Guarded before it could escape into Qt's signal dispatch.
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
  PlainBackground1 = add("Plain background", &TForm2::PlainBackground1Click);
  AutoLight1 = add("Auto light", &TForm2::AutoLight1Click);
  UNDO1 = add("UNDO", &TForm2::UNDO1Click);
  PopupMenu1->setToolTipsVisible(true);
  // The template may have changed since the menu was last open, so the command's state and tooltip
  // are worked out again each time.
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { RefreshBackgroundCommand(); });
  N1 = PopupMenu1->addSeparator();
  Copy1 = add("Copy to clipboard", &TForm2::Copy1Click);
  Saveanimage1 = add("Save as a JPEG", &TForm2::Saveanimage1Click);
  Print1 = add("Print", &TForm2::Print1Click);
  // The keys are handled by FormKeyDown; the menu only shows them.
  const std::pair<QAction*, QKeySequence> shortcuts[] = {
      {Resize1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
      {iletheimage1, QKeySequence(Qt::CTRL | Qt::Key_T)},
      {LIghtenimage1, QKeySequence(Qt::CTRL | Qt::Key_L)},
      {Darkenimage1, QKeySequence(Qt::CTRL | Qt::Key_D)},
      {Contrast1, QKeySequence(Qt::CTRL | Qt::Key_Up)},
      {Contrast2, QKeySequence(Qt::CTRL | Qt::Key_Down)},
      {Sharpenimage1, QKeySequence(Qt::CTRL | Qt::Key_H)},
      {PlainBackground1, QKeySequence(Qt::CTRL | Qt::Key_B)},
      {UNDO1, QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {Copy1, QKeySequence(Qt::CTRL | Qt::Key_C)},
      {Saveanimage1, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {Print1, QKeySequence(Qt::CTRL | Qt::Key_P)}};
  for (const auto& [action, keys] : shortcuts) {
    action->setShortcut(keys);
    // Limits the shortcut to the menu having the focus itself. With a wider context Qt would take
    // the key press for the action before keyPressEvent sees it.
    action->setShortcutContext(Qt::WidgetShortcut);
    // Some platforms leave shortcuts out of context menus unless this is asked for.
    action->setShortcutVisibleInContextMenu(true);
  }
  connect(Image1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu1->popup(Image1->mapToGlobal(pos)); });

  setFocusPolicy(Qt::StrongFocus);
  resize(258, 240 + kResultStatusLineHeight);
  LayoutChildren();
  Check = new PhotoCheckPanel(this, StatusBar1, PopupMenu1);
  Check->SetFixes(PlainBackground1, AutoLight1);
}

// The test keeps the pointer intact if another TForm2 has been made since and taken it over.
TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

// ---------------------------------------------------------------- events

void TForm2::keyPressEvent(QKeyEvent* event) {
  const uint16_t key = VirtualKeyOf(*event);
  if (IsMenuKey(key, event->modifiers())) {
    // Opened here, once; the key is used up so nothing else opens a menu for it.
    OpenMenuFromKeyboard();
    event->accept();
    return;
  }
  FormKeyDown(key, event->modifiers());
  QWidget::keyPressEvent(event);
}

// F10 counts only together with Shift; the menu key counts with any modifiers.
bool TForm2::IsMenuKey(uint16_t key, Qt::KeyboardModifiers shift) {
  return key == VK_APPS || (key == VK_F10 && shift.testFlag(Qt::ShiftModifier));
}

void TForm2::OpenMenuFromKeyboard() {
  // Where a right click in the middle of the picture would open it.
  PopupMenu1->popup(Image1->mapToGlobal(Image1->rect().center()));
  // Selects the first entry, so the arrow keys and Enter work at once, without the mouse.
  if (!PopupMenu1->actions().isEmpty()) PopupMenu1->setActiveAction(PopupMenu1->actions().first());
}

// Closing is never refused. It drops the UNDO list but leaves picture and State alone; the next
// TakeCapture replaces them and shows the window again.
void TForm2::closeEvent(QCloseEvent* event) {
  FormCloseQuery();
  event->accept();
}

void TForm2::FormResize() { ShowPictureSize(); }

// An empty picture is reported as 0 × 0.
void TForm2::ShowPictureSize() {
  const QImage& p = Image1->Picture();
  StatusText->setText(QStringLiteral("   Image Size: %1 \u00d7 %2 pixels").arg(p.width()).arg(p.height()));
}

// For edits made directly in Picture(), which Image1 cannot notice by itself. Code that calls
// SetPicture uses ShowPictureSize and SetState instead, and SetState does the recheck there.
void TForm2::PictureChanged() {
  Image1->PictureChanged();
  ShowPictureSize();
  RecheckShownPicture(*this);
}

// Triggers the actions instead of calling the handlers, so a disabled command stays disabled for
// its key too. Apart from R, Shift is not looked at: Ctrl+Shift+S saves just as Ctrl+S does. The
// menu key is tested again for callers other than keyPressEvent, which has already dealt with it.
void TForm2::FormKeyDown(uint16_t key, Qt::KeyboardModifiers shift) {
  if (IsMenuKey(key, shift)) {
    OpenMenuFromKeyboard();
    return;
  }
  if (!shift.testFlag(Qt::ControlModifier)) return;
  switch (key) {
    case VK_R:
      // With Shift only: a stray Ctrl+R (which captures in the main window) changes nothing here.
      if (shift.testFlag(Qt::ShiftModifier)) Resize1->trigger();
      break;
    case VK_T: iletheimage1->trigger(); break;
    case VK_L: LIghtenimage1->trigger(); break;
    case VK_D: Darkenimage1->trigger(); break;
    case VK_UP: Contrast1->trigger(); break;
    case VK_DOWN: Contrast2->trigger(); break;
    case VK_H: Sharpenimage1->trigger(); break;
    case VK_B:
      // The key does not open the menu, so the refresh done on aboutToShow has to be done here.
      RefreshBackgroundCommand();
      PlainBackground1->trigger();  // a disabled action does nothing
      break;
    case VK_C: Copy1->trigger(); break;
    case VK_S: Saveanimage1->trigger(); break;
    case VK_P: Print1->trigger(); break;
    case VK_Z: UNDO1->trigger(); break;
    default: break;
  }
}

// Both lists are emptied together, since UNDO1Click trusts history_ only while its length equals
// that of BL.
void TForm2::FormCloseQuery() {
  BL->Clear();
  history_.clear();
}

// Put the new picture into Image1 before calling this, because the recheck at the end looks at
// what the window shows. State is assigned first, as the background command is judged by its kind.
void TForm2::SetState(const PictureState& state) {
  State = state;
  Tiled = state.kind != PictureKind::SinglePhoto;
  RefreshBackgroundCommand();
  RecheckShownPicture(*this);
}

// ---------------------------------------------------------------- hand-over

void TForm2::TakeCapture(const QImage& captured) {
  Image1->SetPicture(captured);
  // UNDO must not lead back into an earlier capture, whose state and caption no longer apply.
  BL->Clear();
  history_.clear();
  TakeTemplateSize();
  // The text still describes the previous picture; the main window sets the new one right after
  // the hand-over.
  BackgroundText->clear();
  SetState(PictureState{});
  FitToPicture();
  ShowPictureSize();
  show();
  raise();
  activateWindow();
}

// An empty notice wipes the one left by the previous capture.
void TForm2::ShowCaptureNotice(const QString& notice) {
  NoticeText->setText(notice);
  WidenForStatusTexts();
}

void TForm2::TakeTemplateSize() { setWindowTitle(Form1->windowTitle()); }

// ---------------------------------------------------------------- sheet

void TForm2::iletheimage1Click() {
  // With a paper size set, the copies are laid out on that paper; a blank one, spaces included,
  // gives a bare grid of Cols by Rows.
  if (!Form1->PaperSize.trimmed().isEmpty()) {
    TileOnPaper();
    return;
  }
  const int32_t cols = Form1->Cols->Value();
  const int32_t rows = Form1->Rows->Value();
  const int32_t framWidth = Form1->W->Value();
  const int32_t framHeight = Form1->H->Value();
  // Built before Record, so a failure while tiling leaves the picture and the UNDO list as they
  // were.
  QImage sheet = TileImage(Picture(), cols, rows);
  Record();
  Image1->SetPicture(sheet);
  ShowPictureSize();
  SetState(PictureState{PictureKind::Sheet});
  FitToPicture();
  const double mmPerInch = static_cast<double>(MmPerInch);
  // The sheet measures the template size times the grid: 4 columns of a 35 mm wide template make
  // 140 mm. The inches below divide by a double to keep their fraction.
  SheetWidthMm = Product32(cols, framWidth);
  SheetHeightMm = Product32(rows, framHeight);
  SheetWidthIn = Product32(cols, framWidth) / mmPerInch;
  SheetHeightIn = Product32(rows, framHeight) / mmPerInch;
  setWindowTitle(SheetCaption(SheetHeightMm, SheetHeightIn, SheetWidthMm, SheetWidthIn));
}

void TForm2::TileOnPaper() {
  // Carries the picture and its state in, and brings the tiled picture with its new state back
  // out.
  photo::SheetPicture sheet{Picture(), State, Form1->Cols->Value()};
  photo::TileOnPaper(sheet, Form1->Cols->Value(), Form1->Rows->Value(), Form1->PaperSize, Form1->PaperGap,
                     Form1->CutLines, Form1->W->Value());
  Record();
  Image1->SetPicture(sheet.picture);
  ShowPictureSize();
  SetState(sheet.state);
  FitToPicture();
  const double mmPerInch = static_cast<double>(MmPerInch);
  // The size is that of the paper, not Cols times W as for a bare grid, since the copies need not
  // fill it.
  SheetWidthMm = sheet.state.paperWidthMm;
  SheetHeightMm = sheet.state.paperHeightMm;
  SheetWidthIn = static_cast<double>(sheet.state.paperWidthMm) / mmPerInch;
  SheetHeightIn = static_cast<double>(sheet.state.paperHeightMm) / mmPerInch;
  setWindowTitle(SheetCaption(SheetHeightMm, SheetHeightIn, SheetWidthMm, SheetWidthIn));
}

void TForm2::Resize1Click() {
  const TRect r = Image1->DisplayedRect();
  // Checked before Record, so a refused size adds no UNDO entry.
  CheckMadePictureSize(r.Width(), r.Height(), "Resize to view");
  if (r.Width() == Picture().width() && r.Height() == Picture().height()) return;  // nothing to lower
  Record();
  ResizeToRect(Picture(), r, 5);
  PictureChanged();
}

// ---------------------------------------------------------------- adjustments

void TForm2::Record() {
  // Call this before changing the picture, State, caption or background text, because it stores
  // them as they are now. The newest entry sits at index 0 in both lists.
  BL->Insert(Picture(), 0);
  history_.insert(history_.begin(), Recorded{State, windowTitle(), BackgroundText->text()});
}

// Records the picture, lets `change` edit it in place, then refreshes the view. The entry is made
// before `change` runs, so work that may fail belongs before the call, as in PlainBackground1Click
// and AutoLight1Click.
template <class Change>
void TForm2::Adjust(Change change) {
  Record();
  change(Picture());
  PictureChanged();
}

// Each use is an UNDO entry of its own: three steps of lightening take three UNDOs to go back.
void TForm2::LIghtenimage1Click() { Adjust([](QImage& p) { Lighten(p, 10); }); }
void TForm2::Darkenimage1Click() { Adjust([](QImage& p) { Darken(p, 10); }); }
void TForm2::Contrast1Click() { Adjust([](QImage& p) { Contrast(p, 10); }); }
void TForm2::Contrast2Click() { Adjust([](QImage& p) { Contrast(p, -10); }); }
void TForm2::Sharpenimage1Click() { Adjust([](QImage& p) { Sharpen(p, 2.0f); }); }

void TForm2::PlainBackground1Click() {
  if (Picture().isNull()) return;
  const photo::TemplateSettings t = WindowTemplate();
  const Rgb8 colour = WindowPaintColour(t);
  // Made on a copy first: a refusal or a failure leaves the picture and the UNDO list as they were.
  QImage plain = Picture();
  {
    const BusyCursor busy;
    photo::ReplaceBackground(plain, colour, t);
  }
  Adjust([&plain](QImage& p) { p = std::move(plain); });
  // Comes after Adjust, whose Record must still store the text belonging to the earlier picture.
  ShowBackground(QString::fromStdString(photo::BackgroundText(colour)));
}

void TForm2::AutoLight1Click() {
  if (Picture().isNull()) return;
  // Declared outside the block so that the report can be shown once the busy cursor is gone.
  LightCurve curve;
  {
    const BusyCursor busy;
    QImage lit = Picture();
    curve = photo::AutoLight(lit);
    Adjust([&lit](QImage& p) { p = std::move(lit); });
  }
  ShowStatusReport(QStringLiteral("   ") + QString::fromStdString(AutoLightText(curve)));
}

void TForm2::ShowBackground(const QString& text) {
  // An unchanged text causes no new layout and does not widen the window.
  if (text == BackgroundText->text()) return;
  BackgroundText->setText(text);
  if (!text.isEmpty()) WidenForStatusTexts();
}

void TForm2::RefreshBackgroundCommand() {
  QString reason;
  // An empty reason means the command is allowed; otherwise the reason becomes the tooltip. A
  // sheet is refused first, whatever the template says.
  if (State.kind != PictureKind::SinglePhoto)
    reason = QStringLiteral("A sheet has no background of its own: UNDO back to the photo first");
  else if (const std::optional<std::string> refused = photo::BackgroundEditRefusal(WindowTemplate()))
    reason = QString::fromStdString(*refused);
  PlainBackground1->setEnabled(reason.isEmpty());
  PlainBackground1->setToolTip(reason.isEmpty() ? PlainBackground1->text() : reason);
}

void TForm2::UNDO1Click() {
  if (BL->Count() > 0) {
    BL->Get(0, Picture());
    // The state and caption come back with the picture; should the list have been changed
    // from outside, the record no longer matches and the state stays as it is.
    const PictureKind kind = State.kind;
    // Compared before BL->Delete, while both lists still hold the entry being undone. State is set
    // directly instead of through SetState, so the picture is rechecked once, by PictureChanged at
    // the end.
    if (history_.size() == size_t(BL->Count())) {
      State = history_.front().state;
      Tiled = State.kind != PictureKind::SinglePhoto;
      RefreshBackgroundCommand();
      setWindowTitle(history_.front().caption);
      ShowBackground(history_.front().background);
      history_.erase(history_.begin());
    } else {
      // Once emptied, it stays shorter than BL, so further UNDOs restore pictures alone until BL
      // is empty as well.
      history_.clear();
    }
    BL->Delete(0);
    // Back to a photo from a sheet, or the other way: the window fits what it shows now.
    if (State.kind != kind) FitToPicture();
    PictureChanged();
    return;
  }
  // With nothing to undo, only the display is refreshed.
  Image1->PictureChanged();
  ShowPictureSize();
}

// ---------------------------------------------------------------- output

void TForm2::Copy1Click() {
  const PictureDensity d = DensityOf(State, Picture().width(), Form1->Cols->Value(), Form1->W->Value());
  // A reason means that no density can be given for this picture, and 0 is passed instead.
  CopyPictureToClipboard(Picture(), d.reason.isEmpty() ? d.dpi : 0);
}

void TForm2::Saveanimage1Click() {
  const QString proposal = State.kind == PictureKind::SinglePhoto
                               ? ProposedSavePath(Form1->ImageFilePath, CurrentTemplate)
                               : ProposedSheetSavePath(Form1->ImageFilePath, CurrentTemplate);
  QString path = dialogs::hooks().savePicture(this, dialogs::ToQtFilter(QString::fromLatin1(kSaveFilter)),
                                              QStringLiteral("jpg"), proposal);
  if (path.isEmpty()) return;
  // Completed before the checks below, which must look at the file that will really be written:
  // "anna" becomes "anna.jpg", and that name may already exist.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".jpg");
  if (IsSameFile(path, Form1->ImageFilePath))
    throw Error(QStringLiteral("\"%1\" is the photo you loaded; it is not replaced. Save the result under another name")
                    .arg(QDir::toNativeSeparators(path))
                    .toStdString());
  if (QFileInfo::exists(path) && !dialogs::hooks().confirmReplace(this, path)) return;
  const PictureDensity d = DensityOf(State, Picture().width(), Form1->Cols->Value(), Form1->W->Value());
  // A single photo goes to an online form whose file-size limit the template may give; sheets are
  // for printing and keep the quality setting.
  const int32_t maxKb = State.kind == PictureKind::SinglePhoto ? Form1->CurrentOnlineLimits().maxKb : 0;
  // 0 stands for no limit. An unreadable Pixels or Max KB field has already thrown by now, before
  // anything is written.
  if (maxKb > 0) {
    SaveWithinSize(path, maxKb, d);
    return;
  }
  SaveJpegResult result;
  {
    const BusyCursor busy;
    result = SaveJpegAtDpi(Picture(), path, Form1->JpegQuality, d.dpi, d.reason);
  }
  ShowStatusReport(QStringLiteral("   ") + SavedReport(path, Picture().size(), result.densityWritten ? d.dpi : 0,
                                                      QFileInfo(path).size()));
  // The picture itself is saved; the message only explains why it carries no density.
  if (!result.densityWritten) dialogs::ShowPlainMessage(result.notice);
}

// Saves a single photo under the template's file-size limit. FittedJpeg tells the quality reached
// and whether the file fits; if it does not, nothing is saved and the reason is thrown as an
// Error.
void TForm2::SaveWithinSize(const QString& path, int32_t maxKb, const PictureDensity& d) {
  FittedJpeg fit;
  {
    const BusyCursor busy;
    fit = SaveJpegFitting(Picture(), path, Form1->JpegQuality, maxKb, d.dpi, d.reason);
  }
  // The refusal's whole reason goes to the message box; the status text keeps it short.
  const QString saved = fit.fits ? SavedReport(path, Picture().size(), fit.density.densityWritten ? d.dpi : 0, fit.size)
                                 : QString();
  ShowStatusReport(QStringLiteral("   ") +
                   (fit.fits ? QStringLiteral("%1 at JPEG quality %2, of the %3 kB allowed")
                                   .arg(saved)
                                   .arg(fit.quality)
                                   .arg(maxKb)
                             : QStringLiteral("Not saved: over %1 kB even at JPEG quality %2")
                                   .arg(maxKb)
                                   .arg(fit.quality)));
  // Thrown after the status text is set, so the short form stays in the window once the message is
  // closed.
  if (!fit.fits) throw Error(FitReport(fit, maxKb).toStdString());
  if (!fit.density.densityWritten) dialogs::ShowPlainMessage(fit.density.notice);
}

void TForm2::Print1Click() {
  // The paper size was stored with the sheet, so later changes in the template panel do not alter
  // the print.
  if (State.kind == PictureKind::PaperSheet) {
    PrintAtTrueSizeMm(Picture(), State.paperWidthMm, State.paperHeightMm, this);
    return;
  }
  int32_t width = Form1->W->Value();
  int32_t height = Form1->H->Value();
  // W and H describe one photo, so a sheet prints at the size of its grid: 35 × 45 mm in 4 columns
  // and 2 rows gives 140 × 90 mm. The values are those in the panel at the time of printing.
  if (State.kind == PictureKind::Sheet) {
    width = Product32(width, Form1->Cols->Value());
    height = Product32(height, Form1->Rows->Value());
  }
  PrintAtTrueSize(Picture(), width, height, this);
}

}  // namespace kadrio
