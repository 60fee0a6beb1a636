#include "forms/Unit1.h"

#include <algorithm>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPalette>
#include <QThread>
#include <QUrl>
#include <QWheelEvent>

#include "forms/FormLook.h"
#include "forms/HeadSuggestion.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "imaging/CaptureSize.h"
#include "imaging/PhotoCut.h"
#include "imaging/Straighten.h"
#include "vision/EyeLine.h"
#include "imaging/PixelsRule.h"
#include "platform/PictureLimits.h"
#include "forms/Unit4.h"
#include "imaging/bitmapstuff.h"
#include "settings/IniFile.h"
#include "formats/PictureRegistry.h"
#include "settings/SettingsPath.h"
#include "platform/errors.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BusyCursor.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/InputDeferral.h"
#include "platform/widgets/KeyCodes.h"

namespace kadrio {

TForm1* Form1 = nullptr;
QString CurrentTemplate = QStringLiteral("UK");

const char* const kOpenPictureFilter =
    "All(*.png;*.jpg;*.jpeg;*.bmp;*.emf;*.wmf)|*.png;*.jpg;*.jpeg;*.bmp;*.emf;*.wmf|"
    "Portable Network Graphics (*.png)|*.png|"
    "JPEG Image Files (*.jpg)|*.jpg|"
    "JPEG Image Files (*.jpeg)|*.jpeg|"
    "Windows Bitmap (*.bmp)|*.bmp|"
    "Enhanced Metafiles (*.emf)|*.emf|"
    "Metafiles (*.wmf)|*.wmf";

QString OpenPictureFilter(const std::vector<std::string>& extensions) {
  QStringList patterns;
  for (const std::string& e : extensions) patterns << QStringLiteral("*.") + QString::fromStdString(e);
  return QString::fromLatin1(kOpenPictureFilter) + QStringLiteral("|All pictures Kadrio reads|") +
         patterns.join(u';') + QStringLiteral("|All files|*");
}

namespace {

QLabel* MakeMarkerLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  QFont font(QStringLiteral("Sans Serif"));
  font.setPointSize(8);
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(p);
  label->setAutoFillBackground(false);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->hide();
  return label;
}

// The store trims the blanks around a section name, so " data " would address [Data]
// and a name of blanks an unlisted [] section: both are judged as the store sees them.
void RefuseReservedName(const QString& typed) {
  const QStringView name = TrimIniBlanks(typed);
  if (name.isEmpty()) throw Error("Type a name for the template first");
  if (name.compare(kDataSection, Qt::CaseInsensitive) == 0)
    throw Error("\"" + name.toString().toStdString() +
                "\" holds the program's own settings and cannot be used as a template name");
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  Form1 = this;
  setWindowTitle(QStringLiteral("Kadrio"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  // 556 x 380 outside on the desktop the windows were laid out for; this is its client area.
  resize(540, 341);
  setFocusPolicy(Qt::StrongFocus);

  BuildOverlays();
  BuildTemplatePanel();
  BuildMenu();
  Suggester = new HeadSuggester(this);
  FormCreate();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildOverlays() {
  Image1 = new TImageRect(this);
  Image1->Settings() = ViewSettings{false, true, false};
  Image1->setGeometry(rect());
  connect(Image1, &TImageRect::mouseDown, this, &TForm1::Image1MouseDown);
  connect(Image1, &TImageRect::mouseUp, this, &TForm1::Image1MouseUp);

  Shape1 = new TShape(this);
  Shape1->SetPenColor(Qt::white);
  Shape1->SetBrush(TShape::BrushStyle::DiagonalCross, Qt::white);
  Shape1->setGeometry(0, 0, 1, 65);
  Shape1->hide();
  connect(Shape1, &TShape::mouseDown, this, &TForm1::Shape1MouseDown);

  Shape2 = new TShape(this);
  Shape2->SetPenColor(QApplication::palette().color(QPalette::Shadow));
  Shape2->SetBrush(TShape::BrushStyle::Clear);
  Shape2->setGeometry(0, 0, 65, 65);
  Shape2->hide();
  connect(Shape2, &TShape::mouseDown, this, &TForm1::Shape2MouseDown);

  for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Shape1), static_cast<QWidget*>(Shape2)})
    w->installEventFilter(this);

  Label7 = MakeMarkerLabel(this);
  Label8 = MakeMarkerLabel(this);

  Image2 = new QLabel(this);
  Image2->setPixmap(QPixmap(QStringLiteral(":/intro.png")));
  Image2->setGeometry(50, 48, 450, 241);
}

void TForm1::BuildTemplatePanel() {
  Panel1 = new QWidget(this);
  Panel1->hide();
  // The panel is laid out for the font it is shown with in the Templates window. Positions
  // follow the designed layout and move right or down only where a text needs more room.
  Panel1->setFont(FormFont());
  Settings = new QGroupBox(QStringLiteral("Picture Templates"), Panel1);
  const QFontMetrics fm(Panel1->font());
  auto textWidth = [&fm](const char* text) { return fm.horizontalAdvance(QString::fromLatin1(text)); };

  Country = new TCountryCombo(Settings);
  Country->setEditText(QStringLiteral("UK"));
  Button4 = new QPushButton(QStringLiteral("Save"), Settings);
  Button1 = new QPushButton(QStringLiteral("Delete"), Settings);
  auto field = [this](const char* text) {
    auto* e = new TValidateEdit(Settings);
    e->setText(QString::fromLatin1(text));
    return e;
  };
  H = field("45");
  W = field("35");
  Min = field("29");
  Max = field("34");
  Cols = field("4");
  Rows = field("2");
  Additional = new QPlainTextEdit(Settings);
  Additional->setFrameShape(QFrame::Box);
  // Tab and Shift+Tab move along the panel's tab order instead of typing a tab.
  Additional->setTabChangesFocus(true);

  const int fieldW = std::max(26, fm.horizontalAdvance(QStringLiteral("000")) + 10);
  const int fieldH = std::max(21, W->sizeHint().height());
  const int col1 = std::max({textWidth("Height:"), textWidth("Min Size:"), textWidth("Print Cols:")});
  const int col2 = std::max({textWidth("Width:"), textWidth("Max Size:"), textWidth("Print Rows:")});
  const int field1X = std::max(65, 15 + col1 + 5);
  const int label2X = std::max(105, field1X + fieldW + 12);
  const int field2X = std::max(162, label2X + col2 + 5);
  const int groupW = std::max(211, field2X + fieldW + 23);

  const int buttonH = std::max(22, Button4->sizeHint().height());
  const int deleteW = std::max(39, textWidth("Delete") + 16);
  const int saveW = std::max(39, textWidth("Save") + 16);
  const int deleteX = groupW - 16 - deleteW;
  const int saveX = deleteX - 1 - saveW;
  const int comboH = std::max(21, Country->sizeHint().height());
  const int topY = std::max(23, fm.height() + 6);
  Country->setGeometry(16, topY + 1, saveX - 3 - 16, comboH);
  Button4->setGeometry(saveX, topY, saveW, buttonH);
  Button1->setGeometry(deleteX, topY, deleteW, buttonH);

  auto label = [this](const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromLatin1(text), Settings);
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  const int step = std::max(27, fieldH + 6);
  const int row0 = std::max(60, topY + std::max(buttonH, comboH) + 15);
  const int rows[] = {row0, row0 + step, row0 + 2 * step + (step == 27 ? 1 : 0)};
  const int labelDown = (fieldH - fm.height()) / 2;
  const struct {
    const char* left;
    TValidateEdit* leftField;
    const char* right;
    TValidateEdit* rightField;
  } grid[] = {{"Height:", H, "Width:", W}, {"Min Size:", Min, "Max Size:", Max}, {"Print Cols:", Cols, "Print Rows:", Rows}};
  for (int i = 0; i < 3; ++i) {
    label(grid[i].left, 15, rows[i] + labelDown);
    grid[i].leftField->setGeometry(field1X, rows[i], fieldW, fieldH);
    label(grid[i].right, label2X, rows[i] + labelDown);
    grid[i].rightField->setGeometry(field2X, rows[i], fieldW, fieldH);
  }

  Online = BuildOnlineLimitsFields(Settings, rows[2] + step, step, field1X, fieldH, field2X + fieldW);

  // The note shows five lines of the text, enough for the shipped templates' notes.
  const int noteY = Online.bottom + 7;
  const int noteH = std::max(41, 5 * fm.lineSpacing() + 2 * Additional->frameWidth() + 8);
  Additional->setGeometry(8, noteY, groupW - 18, noteH);
  QLabel* units = label("All measurements in mm", 11, noteY + noteH + 4);
  const int groupH = std::max(207, units->geometry().bottom() + 1 + 6);
  Settings->setGeometry(6, 5, groupW, groupH);
  Panel1->setFixedSize(groupW + 12, groupH + 12);

  // Tab order: Country, Save, W, H, Max, Min, Rows, Cols, Pixels, Max KB, Additional, Delete.
  QWidget* order[] = {Country, Button4, W, H, Max, Min, Rows, Cols, Online.pixels, Online.maxKb, Additional, Button1};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  connect(Country, &TCountryCombo::userSelected, this, [this](int) { Guarded([this] { CountrySelect(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { Guarded([this] { Button4Click(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });

  SizeVal = new TValidateEdit(this);
  SizeVal->hide();
  connect(SizeVal, &QLineEdit::textChanged, this, [this] { SizeValChange(); });
}

void TForm1::BuildMenu() {
  PopupMenu1 = new QMenu(this);
  Loadafile1 = PopupMenu1->addAction(QStringLiteral("Load an image file"));
  Cut1 = PopupMenu1->addAction(QStringLiteral("Copy selected region"));
  emplates1 = PopupMenu1->addAction(QStringLiteral("View Templates"));
  About1 = PopupMenu1->addAction(QStringLiteral("About"));
  // Shown in the menu; the keys themselves are handled by FormKeyDown so one press runs once.
  const std::pair<QAction*, QKeySequence> shortcuts[] = {{Loadafile1, QKeySequence(Qt::CTRL | Qt::Key_O)},
                                                         {Cut1, QKeySequence(Qt::CTRL | Qt::Key_R)},
                                                         {About1, QKeySequence(Qt::Key_F1)}};
  for (const auto& [action, keys] : shortcuts) {
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
  }
  Settings1 = PopupMenu1->addAction(QStringLiteral("Settings…"));
  connect(Loadafile1, &QAction::triggered, this, [this] { Guarded([this] { Loadafile1Click(); }); });
  connect(Cut1, &QAction::triggered, this, [this] { Guarded([this] { Cut1Click(); }); });
  connect(emplates1, &QAction::triggered, this, [this] { Guarded([this] { emplates1Click(); }); });
  connect(About1, &QAction::triggered, this, [this] { Guarded([this] { About1Click(); }); });
  connect(Settings1, &QAction::triggered, this, [this] { Guarded([this] { Settings1Click(); }); });
}

void TForm1::FormCreate() {
  LoadSettings();
  // Painting goes through Qt's backing store, which already double-buffers.
  setAcceptDrops(true);
}

FrameTemplate TForm1::CurrentFrameTemplate() const {
  return FrameTemplate{W->Value(), H->Value(), Min->Value(), Max->Value()};
}

OnlineLimits TForm1::CurrentOnlineLimits() const { return ParseOnlineLimits(Online.Text(), Country->currentText()); }

// ---------------------------------------------------------------- events

void TForm1::keyPressEvent(QKeyEvent* event) {
  FormKeyDown(VirtualKeyOf(*event), event->modifiers());
  QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery()) {
    event->accept();
    QCoreApplication::quit();
  } else {
    event->ignore();
  }
}

void TForm1::resizeEvent(QResizeEvent* event) {
  Image1->setGeometry(rect());
  FollowDisplayedPhoto(event->oldSize());
  QWidget::resizeEvent(event);
}

void TForm1::wheelEvent(QWheelEvent* event) {
  if (!WheelStepsHeadSize(event)) QWidget::wheelEvent(event);
}

// The photo and the markers over it hand their wheel turns here first, so Ctrl + wheel steps
// the head size wherever the pointer is on the photo.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && (watched == Image1 || watched == Shape1 || watched == Shape2))
    return WheelStepsHeadSize(static_cast<QWheelEvent*>(event));
  return QWidget::eventFilter(watched, event);
}

bool TForm1::WheelStepsHeadSize(QWheelEvent* event) {
  if (!event->modifiers().testFlag(Qt::ControlModifier) || !PhotoLoaded()) return false;
  event->accept();
  // One step per notch (120 eighths of a degree); finer wheels add up to a notch first.
  wheelDelta_ += event->angleDelta().y();
  while (wheelDelta_ >= 120) {
    wheelDelta_ -= 120;
    Guarded([this] { StepHeadSize(true); });
  }
  while (wheelDelta_ <= -120) {
    wheelDelta_ += 120;
    Guarded([this] { StepHeadSize(false); });
  }
  return true;
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) { PopupMenu1->popup(event->globalPos()); }

namespace {
// A dropped photo is read, never taken: the drop always finishes as a copy, so the source
// (a file manager) never deletes the file as it would after a move. A source that offers
// no copy is refused.
bool AcceptAsCopy(QDropEvent* event) {
  if (!event->mimeData()->hasUrls() || !event->possibleActions().testFlag(Qt::CopyAction)) return false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}
}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptAsCopy(event); }

void TForm1::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) paths << url.toLocalFile();
  if (paths.isEmpty() || !AcceptAsCopy(event)) return;
  WMDropFiles(paths);
}

// ---------------------------------------------------------------- keys and menu

void TForm1::FormKeyDown(uint16_t key, Qt::KeyboardModifiers shift) {
  if (key == VK_F1) {
    About1->trigger();
    return;
  }
  if (!shift.testFlag(Qt::ControlModifier)) return;
  if (key == VK_O) {
    Loadafile1->trigger();
    return;
  }
  if (!PhotoLoaded()) return;
  switch (key) {
    case VK_LEFT: NudgeFrame(-3, 0); break;
    case VK_RIGHT: NudgeFrame(3, 0); break;
    case VK_UP: NudgeFrame(0, -3); break;
    case VK_DOWN: NudgeFrame(0, 3); break;
    case VK_ADD:
    case VK_OEM_PLUS: StepHeadSize(true); break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS: StepHeadSize(false); break;
    case VK_R: Cut1->trigger(); break;
    default: break;
  }
}

void TForm1::emplates1Click() {
  if (!Form3) return;
  Form3->setVisible(!Form3->isVisible());
}

void TForm1::About1Click() { Image2->setVisible(!Image2->isVisible()); }

void TForm1::Shape1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  if (button == Qt::RightButton) PopupMenu1->popup(Shape1->mapToGlobal(QPoint(x, y)));
}

void TForm1::Settings1Click() {
  if (Form4) Form4->Open();
}

void TForm1::Shape2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  if (button == Qt::RightButton) PopupMenu1->popup(Shape2->mapToGlobal(QPoint(x, y)));
}

// ---------------------------------------------------------------- loading

void TForm1::Loadafile1Click() {
  const QString path = dialogs::hooks().openPicture(
      this, dialogs::ToQtFilter(OpenPictureFilter(PictureRegistry::Instance().Extensions())), opdFileName);
  if (path.isEmpty()) return;
  opdFileName = path;
  Image2->hide();
  const BusyCursor busy;
  const QImage photo = PictureRegistry::Instance().LoadFromFile(path);
  Image1->SetPicture(photo);
  ImageFileName = QFileInfo(path).fileName();
  ImageFilePath = QFileInfo(path).absoluteFilePath();
  Suggester->PhotoLoaded();
}

void TForm1::WMDropFiles(const QStringList& paths) {
  if (paths.size() > 1) dialogs::ShowPlainMessage(QStringLiteral("You may drop only one file!"));
  // The path is read through a buffer of 256 characters: at most 255 of them are kept.
  LoadShowingFailure(paths.value(0).left(255));
}

void TForm1::OpenAtStart(const QString& path) { LoadShowingFailure(path); }

void TForm1::LoadShowingFailure(const QString& path) {
  try {
    const BusyCursor busy;
    const QImage photo = PictureRegistry::Instance().LoadFromFile(path);
    Image1->SetPicture(photo);
    ImageFileName = QFileInfo(path).fileName();
    ImageFilePath = QFileInfo(path).absoluteFilePath();
    Image2->hide();
    Suggester->PhotoLoaded();
  } catch (const std::exception& e) {
    dialogs::ShowPlainMessage(QString::fromStdString(e.what()));
  }
}

// ---------------------------------------------------------------- marking

Box TForm1::BarBox() const { return Box{DownX, DownY, Shape1->width(), Shape1->height()}; }

Box TForm1::FrameBox() const { return Box{Shape2->x(), Shape2->y(), Shape2->width(), Shape2->height()}; }

void TForm1::PlaceFrame(const Box& frame) { Shape2->setGeometry(frame.left, frame.top, frame.width, frame.height); }

void TForm1::Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  if (button == Qt::RightButton || !PhotoLoaded()) return;
  Suggester->UserMarking();
  if (Shape1->isVisible()) {
    Shape1->hide();
    Shape2->hide();
    Label7->hide();
    Label8->hide();
    DownY = 0;
    anchor_.valid = false;
    return;
  }
  DownY = y;
  DownX = x;
}

void TForm1::Image1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int y) {
  if (button == Qt::RightButton || !PhotoLoaded() || DownY == 0) return;
  UpY = y;
  if (UpY - DownY < kMinimumMarkPixels) return;
  const FrameTemplate t = CurrentFrameTemplate();
  const Marking m = MarkHead(DownX, DownY, UpY, t);  // refuses a Min below 1 before anything moves

  Shape1->setGeometry(m.bar.left, m.bar.top, m.bar.width, m.bar.height);
  SizeVal->SetValue(m.headSizeMm);
  PixelsPerMm = m.pixelsPerMm;
  PlaceFrame(m.frame);
  setWindowTitle(MarkingCaption(m.frame, PixelsPerMm, ImageFileName));
  Label7->move(DownX - 5, UpY);
  Label7->setText(QString::number(SizeVal->Value()));
  Label7->adjustSize();
  Label8->setText(QString::number(m.crownMarginMm));
  Label8->adjustSize();
  Label8->move(DownX - 4, DownY - 12);
  Shape1->show();
  Shape2->show();
  Label7->show();
  Label8->show();
  AnchorMarking();
}

void TForm1::SizeValChange() {
  Label7->setText(QString::number(SizeVal->Value()));
  Label7->adjustSize();
}

void TForm1::StepHeadSize(bool up) {
  if (DownY == 0) return;
  Suggester->UserMarking();
  // A press that did not become a marking leaves DownY set; before the first marking there is
  // no bar and no scale to lay a frame from, so only the size field moves, within Min..Max.
  if (PixelsPerMm == 0) {
    SizeVal->SetValue(StepSizeField(SizeVal->Value(), up, CurrentFrameTemplate()));
    return;
  }
  Marking current;
  current.bar = BarBox();
  current.frame = FrameBox();
  current.headSizeMm = SizeVal->Value();
  current.pixelsPerMm = PixelsPerMm;
  const Marking m = StepHead(current, up, CurrentFrameTemplate());
  if (m.headSizeMm != SizeVal->Value()) SizeVal->SetValue(m.headSizeMm);
  PixelsPerMm = m.pixelsPerMm;
  PlaceFrame(m.frame);
  Label8->setText(QString::number(m.crownMarginMm));
  Label8->adjustSize();
  AnchorMarking();
}

void TForm1::NudgeFrame(int dx, int dy) {
  Suggester->UserMarking();
  Shape2->move(Shape2->x() + dx, Shape2->y() + dy);
  // Before the first marking there is no scale yet; the hidden label is left alone then.
  if (dy != 0 && PixelsPerMm != 0) UpdateCrownMargin();
  if (anchor_.valid) AnchorMarking();
}

void TForm1::PlaceLabels() {
  Label7->move(DownX - 5, UpY);
  Label8->move(DownX - 4, DownY - 12);
}

void TForm1::AnchorMarking() {
  anchor_.valid = true;
  anchor_.pictureKey = Image1->Picture().cacheKey();
  anchor_.displayed = Image1->DisplayedRect();
  anchor_.downX = DownX;
  anchor_.downY = DownY;
  anchor_.upY = UpY;
  anchor_.frame = FrameBox();
  anchor_.pixelsPerMm = PixelsPerMm;
}

void TForm1::FollowDisplayedPhoto(const QSize& oldSize) {
  if (!anchor_.valid || DownY == 0 || !PhotoLoaded()) return;
  const QImage& photo = Image1->Picture();
  if (anchor_.pictureKey != photo.cacheKey()) {
    // Another photo was loaded under the marking, which kept its place: take the markers as
    // they lie over that photo at the size before this resize.
    const TRect before = DisplayedRectFor(photo.width(), photo.height(), oldSize.width(), oldSize.height(),
                                          Image1->Settings());
    AnchorMarking();
    anchor_.displayed = before;
  }
  const TRect from = anchor_.displayed;
  const TRect to = Image1->DisplayedRect();
  if (from.Width() <= 0 || from.Height() <= 0 || to.Width() <= 0 || to.Height() <= 0) return;
  const Box bar = MapBox(Box{anchor_.downX, anchor_.downY, 0, anchor_.upY - anchor_.downY}, from, to);
  DownX = bar.left;
  DownY = bar.top;
  UpY = bar.top + bar.height;
  PixelsPerMm = anchor_.pixelsPerMm * to.Height() / from.Height();
  Shape1->setGeometry(DownX, DownY, 1, UpY - DownY);
  PlaceFrame(MapBox(anchor_.frame, from, to));
  PlaceLabels();
}

void TForm1::UpdateCrownMargin() {
  Label8->setText(QString::number(CrownMarginMm(DownY, Shape2->y(), PixelsPerMm)));
  Label8->adjustSize();
}

// ---------------------------------------------------------------- capture

void TForm1::Cut1Click() {
  // A capture pauses for the window to repaint; a second one must not start inside it.
  if (capturing_ || !PhotoLoaded() || !Shape2->isVisible()) return;
  const Box frame = FrameBox();
  const bool fromPhoto = CaptureSource == 1;

  // Everything that can refuse the capture is decided before anything is hidden or allocated.
  Box cut{0, 0, frame.width, frame.height};
  if (fromPhoto) {
    const Box onView{frame.left - Image1->x(), frame.top - Image1->y(), frame.width, frame.height};
    cut = MapFrameToPhoto(onView, Image1->DisplayedRect(), Image1->Picture().width(), Image1->Picture().height());
  } else {
    CheckMadePictureSize(frame.width, frame.height, "The capture");
  }
  const CaptureTarget target = PixelsTargetFor(cut.width, cut.height, CurrentOnlineLimits().pixels,
                                               CaptureSizeRule{ImageSize, CaptureDpi, W->Value(), H->Value()});

  capturing_ = true;
  const BusyCursor busy;
  Shape1->hide();
  Label7->hide();
  Label8->hide();
  // Whatever happens below, the outline comes back solid and the markers are shown again.
  struct Restore {
    TForm1* f;
    ~Restore() {
      f->Shape2->SetPenClear(false);
      f->Shape1->show();
      f->Label7->show();
      f->Label8->show();
      f->capturing_ = false;
    }
  } restore{this};
  if (NoFrame) Shape2->SetPenClear(true);

  {
    // Keys and clicks that arrive during the pause wait until the capture is done.
    InputDeferral hold;
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(100);
  }

  QImage captured;
  QString straightened;
  // With Straighten, a leaning eye line is levelled in the one resampling of the cut.
  const std::optional<vision::EyeLine> eyes =
      fromPhoto && Straighten ? vision::FindEyeLine(Image1->Picture()) : std::nullopt;
  if (eyes && ShouldStraighten(eyes->rollDegrees)) {
    captured = CutStraightened(Image1->Picture(), cut, eyes->rollDegrees, eyes->centreX, eyes->centreY,
                               target.resample ? target.width : cut.width,
                               target.resample ? target.height : cut.height);
    straightened = StraightenedText(eyes->rollDegrees);
  } else if (fromPhoto) {
    // The photo's own pixels under the frame, the outline on the cut's outermost pixels.
    captured = CutFrame(Image1->Picture(), cut,
                        NoFrame ? std::nullopt : std::optional<uint32_t>(Shape2->PenColor().rgb()));
  } else {
    // The painted client area inside the frame, 1:1; what lies outside the window stays white.
    const QRect source(frame.left, frame.top, frame.width, frame.height);
    QImage surface(source.size(), QImage::Format_RGB32);
    surface.fill(Qt::white);
    render(&surface, QPoint(0, 0), QRegion(source), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    captured = surface.convertToFormat(kWorkingFormat);
  }
  if (target.resample && straightened.isEmpty()) ResizeToRect(captured, Rect(0, 0, target.width, target.height), 5);
  Shape2->SetPenClear(false);

  Form2->TakeCapture(captured);
  const QString enlarged = QString::fromStdString(EnlargementNotice(cut.width, target));
  Form2->ShowCaptureNotice(straightened.isEmpty() ? enlarged
                           : enlarged.isEmpty()   ? straightened
                                                  : straightened + QStringLiteral("; ") + enlarged);
}

// ---------------------------------------------------------------- templates

void TForm1::RebuildTemplateList() {
  TIniFile ini(SettingsFilePath());
  QStringList names = ini.ReadSections();
  for (int i = 0; i < names.size(); ++i) {
    if (names[i].compare(kDataSection, Qt::CaseInsensitive) == 0) {
      names.removeAt(i);
      break;
    }
  }
  Country->RebuildList(names);
}

void TForm1::LoadSettings() {
  RebuildTemplateList();
  const DataSettings data = ReadDataSettings(TIniFile(SettingsFilePath()));
  ApplyDataSettings(data);
  CurrentTemplate = data.saveCountry;
  LoadTemplate(CurrentTemplate);
  Country->SelectByName(CurrentTemplate);
}

void TForm1::ApplyDataSettings(const DataSettings& settings) {
  JpegQuality = settings.jpegQuality;
  NoFrame = settings.noFrame;
  ImageSize = settings.imageSize;
  CaptureSource = settings.captureSource;
  CaptureDpi = settings.captureDpi;
  PaperSize = settings.paperSize;
  PaperGap = settings.paperGap;
  CutLines = settings.cutLines;
  Suggester->SetEnabled(settings.suggestHead == 1);
  Straighten = settings.straighten;
}

void TForm1::LoadTemplate(const QString& name) {
  TIniFile ini(SettingsFilePath());
  W->SetValue(ini.ReadInteger(name, QStringLiteral("FramWidth"), 35));
  H->SetValue(ini.ReadInteger(name, QStringLiteral("FramHeight"), 45));
  Min->SetValue(ini.ReadInteger(name, QStringLiteral("Min"), 29));
  Max->SetValue(ini.ReadInteger(name, QStringLiteral("Max"), 34));
  Cols->SetValue(ini.ReadInteger(name, QStringLiteral("Cols"), 4));
  Rows->SetValue(ini.ReadInteger(name, QStringLiteral("Rows"), 2));
  // Escapes make the stored note up to twice as long as the note it gives back.
  Additional->setPlainText(
      UnescapeNote(ini.ReadString(name, QStringLiteral("Additional"), QString(), MaxStoredNoteLength)));
  Online.Show(ReadOnlineLimitsText(ini, name));
}

void TForm1::CountrySelect() {
  CurrentTemplate = Country->currentText();
  LoadTemplate(Country->itemText(Country->currentIndex()));
}

void TForm1::Button4Click() {
  const QString name = Country->currentText();
  RefuseReservedName(name);
  CurrentOnlineLimits();  // refuses a Pixels or Max KB it cannot read before anything is written
  CurrentTemplate = name;
  TIniFile ini(SettingsFilePath());
  ini.WriteInteger(name, QStringLiteral("FramWidth"), W->Value());
  ini.WriteInteger(name, QStringLiteral("FramHeight"), H->Value());
  ini.WriteInteger(name, QStringLiteral("Min"), Min->Value());
  ini.WriteInteger(name, QStringLiteral("Max"), Max->Value());
  ini.WriteInteger(name, QStringLiteral("Cols"), Cols->Value());
  ini.WriteInteger(name, QStringLiteral("Rows"), Rows->Value());
  ini.WriteString(name, QStringLiteral("Additional"), EscapeNote(Additional->toPlainText()));
  WriteOnlineLimits(ini, name, Online.Text());
  RebuildTemplateList();
}

void TForm1::Button1Click() {
  const QString name = Country->currentText();
  RefuseReservedName(name);
  TIniFile ini(SettingsFilePath());
  ini.EraseSection(name);
  RebuildTemplateList();
}

bool TForm1::FormCloseQuery() {
  try {
    TIniFile ini(SettingsFilePath());
    ini.WriteString(kDataSection, QStringLiteral("Save_Country"), CurrentTemplate);
  } catch (const std::exception& e) {
    // The window closes all the same; the user learns that the choice was not kept.
    HandleException(e);
  }
  return true;
}

}  // namespace kadrio
