#include "forms/Unit1.h"

#include <cmath>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QThread>
#include <QUrl>
#include <QWheelEvent>

#include "forms/AccessibleNames.h"
#include "forms/CapturePixels.h"
#include "forms/HeadSuggestion.h"
#include "forms/TemplatePanel.h"
#include "forms/WindowPlace.h"
#include "forms/BackgroundCommands.h"
#include "photo/PlainBackground.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "imaging/CaptureSize.h"
#include "imaging/PhotoCut.h"
#include "imaging/PixelsRule.h"
#include "platform/PictureLimits.h"
#include "forms/Unit4.h"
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
  BuildTemplatePanel(*this);
  SizeVal = new TValidateEdit(this);
  SizeVal->hide();
  connect(SizeVal, &QLineEdit::textChanged, this, [this] { SizeValChange(); });
  for (TValidateEdit* size : {W, H}) connect(size, &QLineEdit::textChanged, this, [this] { ShowTemplateInUse(); });
  BuildMenu();
  NameMainWindowParts(*this);
  Suggester = new HeadSuggester(this);
  connect(Suggester, &HeadSuggester::NoFaceFound, this, [this] {
    Overlay.ShowNotice(QStringLiteral("No face found: drag from the top of the head down to the chin."));
  });
  FormCreate();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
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
  Overlay.FollowDisplayedPhoto(event->oldSize());
  Overlay.PlaceCornerLabels();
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
  // A drag that starts on the suggested frame or bar replaces the suggestion, as one that starts
  // on the photo beside it does: the press and the release go to the photo's handlers.
  const bool press = event->type() == QEvent::MouseButtonPress;
  if ((watched == Shape1 || watched == Shape2) && (press || event->type() == QEvent::MouseButtonRelease)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && (press ? SuggestionShown : dragFromSuggestion_)) {
      dragFromSuggestion_ = press;
      const QPoint at = Image1->mapFrom(this, static_cast<QWidget*>(watched)->mapTo(this, mouse->position().toPoint()));
      Guarded([&] {
        if (press)
          Image1MouseDown(Qt::LeftButton, mouse->modifiers(), at.x(), at.y());
        else
          Image1MouseUp(Qt::LeftButton, mouse->modifiers(), at.x(), at.y());
      });
      return true;
    }
  }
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
  const std::vector<std::string> extensions = PictureRegistry::Instance().Extensions();
  const QString path = dialogs::hooks().openPicture(this, dialogs::ToQtFilter(OpenPictureFilter(extensions)),
                                                    OpenPictureSelectedFilter(extensions), opdFileName);
  if (path.isEmpty()) return;
  opdFileName = path;
  Image2->hide();
  const BusyCursor busy;
  const QImage photo = PictureRegistry::Instance().LoadFromFile(path);
  Image1->SetPicture(photo);
  ImageFileName = QFileInfo(path).fileName();
  ImageFilePath = QFileInfo(path).absoluteFilePath();
  PhotoShown();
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
    PhotoShown();
    Suggester->PhotoLoaded();
  } catch (const std::exception& e) {
    dialogs::ShowPlainMessage(QString::fromStdString(e.what()));
  }
}

void TForm1::PhotoShown() {
  Overlay.Hide();
  Overlay.ShowNotice(QString());
  DownX = DownY = UpY = 0;
  PixelsPerMm = 0;
  TakenMarking.reset();
  if (rememberPlace_) FitWindowToPhoto(*this, Image1->Picture().size());
  setWindowTitle(QStringLiteral("Kadrio - ") + ImageFileName);
}

// ---------------------------------------------------------------- marking

void TForm1::Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  if (button == Qt::RightButton || !PhotoLoaded()) return;
  // A hand-made marking is cleared by one click and re-marked by the next drag; the
  // suggestion is replaced by this drag at once.
  const bool replacesSuggestion = SuggestionShown;
  if (const std::optional<KeptMarking> shown = KeepMarking(*this)) TakenMarking = shown;
  Suggester->UserMarking();
  Overlay.ShowNotice(QString());
  if (Shape1->isVisible()) {
    Overlay.Hide();
    DownY = 0;
    if (!replacesSuggestion) return;
  }
  DownY = y;
  DownX = x;
}

void TForm1::Image1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int y) {
  // The press's shape was hidden by the press; its release may come here instead.
  if (button == Qt::LeftButton) dragFromSuggestion_ = false;
  if (button == Qt::RightButton || !PhotoLoaded()) return;
  if (DownY != 0) UpY = y;
  if (DownY == 0 || UpY - DownY < kMinimumMarkPixels) {
    SayMarkingTaken(*this);  // a click that laid no marking may have taken one away
    return;
  }
  // MarkHead refuses a Min below 1 before anything moves.
  Overlay.Show(MarkHead(DownX, DownY, UpY, CurrentFrameTemplate()));
  Overlay.ShowNotice(QString());
}

void TForm1::RelayMarking() {
  if (!Overlay.Anchored() || DownY == 0 || PixelsPerMm == 0 || !PhotoLoaded()) return;
  const Marking m = kadrio::RelayMarking(Overlay.BarBox(), SizeVal->Value(), CurrentFrameTemplate());
  if (m.headSizeMm != SizeVal->Value()) SizeVal->SetValue(m.headSizeMm);
  PixelsPerMm = m.pixelsPerMm;
  Overlay.PlaceFrame(m.frame);
  Overlay.ShowCrownMargin(m.crownMarginMm);
  setWindowTitle(MarkingCaption(m.frame, PixelsPerMm, ImageFileName));
  Overlay.Anchor();
}

void TForm1::SizeValChange() { Overlay.ShowHeadSize(SizeVal->Value()); }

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
  current.bar = Overlay.BarBox();
  current.frame = Overlay.FrameBox();
  current.headSizeMm = SizeVal->Value();
  current.pixelsPerMm = PixelsPerMm;
  const Marking m = StepHead(current, up, CurrentFrameTemplate());
  if (m.headSizeMm != SizeVal->Value()) SizeVal->SetValue(m.headSizeMm);
  PixelsPerMm = m.pixelsPerMm;
  Overlay.PlaceFrame(m.frame);
  Overlay.ShowCrownMargin(m.crownMarginMm);
  Overlay.Anchor();
}

void TForm1::NudgeFrame(int dx, int dy) {
  Suggester->UserMarking();
  Shape2->move(Shape2->x() + dx, Shape2->y() + dy);
  // Before the first marking there is no scale yet; the hidden label is left alone then.
  if (dy != 0 && PixelsPerMm != 0) Overlay.UpdateCrownMargin();
  if (Overlay.Anchored()) Overlay.Anchor();
}

// ---------------------------------------------------------------- capture

void TForm1::Cut1Click() {
  // A capture pauses for the window to repaint; a second one must not start inside it.
  if (capturing_ || !PhotoLoaded()) return;
  if (!Shape2->isVisible()) {
    Overlay.ShowNotice(QString::fromLatin1(kMarkHeadFirstText));
    return;
  }
  const Box frame = Overlay.FrameBox();
  const bool fromPhoto = CaptureSource == 1;

  // Everything that can refuse the capture is decided before anything is hidden or allocated.
  Box cut{0, 0, frame.width, frame.height};
  if (fromPhoto) {
    const Box onView{frame.left - Image1->x(), frame.top - Image1->y(), frame.width, frame.height};
    cut = MapFrameToPhoto(onView, Image1->DisplayedRect(), Image1->Picture().width(), Image1->Picture().height());
  } else {
    // What the window shows, in the screen's device pixels: on a screen scaled 200 % the frame
    // holds twice as many pixels across as it has logical ones.
    cut.width = static_cast<int32_t>(std::lround(frame.width * devicePixelRatioF()));
    cut.height = static_cast<int32_t>(std::lround(frame.height * devicePixelRatioF()));
    CheckMadePictureSize(cut.width, cut.height, "The capture");
  }
  const CaptureTarget target = PixelsTargetFor(cut.width, cut.height, CurrentOnlineLimits().pixels,
                                               CaptureSizeRule{ImageSize, CaptureDpi, W->Value(), H->Value()});

  capturing_ = true;
  const BusyCursor busy;
  Overlay.HideMarkers();
  // Whatever happens below, the outline comes back solid and the markers are shown again.
  struct Restore {
    TForm1* f;
    ~Restore() {
      f->Shape2->SetPenClear(false);
      f->Overlay.ShowMarkers();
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

  const photo::CutPixels made =
      fromPhoto ? photo::CutPhoto(Image1->Picture(), cut, target, Straighten,
                                  NoFrame ? std::nullopt : std::optional<uint32_t>(Shape2->PenColor().rgb()))
                : GrabWindowRegion(*this, frame, cut, target);
  Shape2->SetPenClear(false);

  QImage picture = made.picture;
  const CaptureBackground background = BackgroundForCapture(
      picture, ReplaceBackground,
      fromPhoto ? std::optional<QRect>(photo::PhotoPartOfCut(cut, Image1->Picture().size(), picture.size()))
                : std::nullopt);
  Form2->TakeCapture(picture);
  Form2->ShowBackground(background.status);
  QStringList notices{made.straightened, QString::fromStdString(made.notice), background.notice, SettingsNotice};
  notices.removeAll(QString());
  SettingsNotice.clear();  // said once
  Form2->ShowCaptureNotice(notices.join(QStringLiteral("; ")));
}

// ---------------------------------------------------------------- templates

void TForm1::RebuildTemplateList() {
  const QStringList names = SortedTemplateNames(TemplateNames(TIniFile(SettingsFilePath())));
  ListTemplateNames(*this, names);
}

void TForm1::ShowTemplateInUse() { Overlay.ShowTemplateInUse(CurrentTemplate, W->Value(), H->Value()); }

void TForm1::LoadSettings() {
  RebuildTemplateList();
  QStringList notices;
  const DataSettings data = ReadDataSettings(TIniFile(SettingsFilePath()), &notices);
  SettingsNotice = notices.join(QLatin1Char(' '));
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
  ReplaceBackground = settings.replaceBackground;
}

void TForm1::LoadTemplate(const QString& name) {
  ShowTemplateRecord(*this, ReadTemplateRecord(TIniFile(SettingsFilePath()), name));
  ShowTemplateInUse();
  RelayMarking();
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
  WriteTemplateRecord(ini, name, PanelTemplateRecord(*this));
  ShowTemplateInUse();
  RebuildTemplateList();
}

void TForm1::Button1Click() {
  const QString name = Country->currentText();
  RefuseReservedName(name);
  TIniFile ini(SettingsFilePath());
  ini.EraseSection(name);
  RebuildTemplateList();
}

void TForm1::PlaceOnScreen(const QRect& available) {
  const TIniFile ini(SettingsFilePath());
  rememberPlace_ = PlaceFromStored(*this, ini.ReadString(kDataSection, QString::fromLatin1(kMainWindowKey), {}), available);
}

bool TForm1::FormCloseQuery() {
  try {
    TIniFile ini(SettingsFilePath());
    ini.WriteString(kDataSection, QStringLiteral("Save_Country"), CurrentTemplate);
    if (rememberPlace_)
      ini.WriteString(kDataSection, QString::fromLatin1(kMainWindowKey), StoredPlace(*this));
  } catch (const std::exception& e) {
    // The window closes all the same; the user learns that the choice was not kept.
    HandleException(e);
  }
  return true;
}

}  // namespace kadrio
