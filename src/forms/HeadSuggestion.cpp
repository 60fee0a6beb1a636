#include "forms/HeadSuggestion.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "forms/BackgroundCommands.h"
#include "forms/Unit1.h"
#include "imaging/DisplayPoint.h"
#include "imaging/FrameGeometry.h"
#include "photo/Framing.h"
#include "photo/HeadMarking.h"
#include "photo/PlainBackground.h"
#include "settings/DocumentRules.h"
#include "settings/IniFile.h"
#include "settings/SettingsPath.h"
#include "platform/widgets/Application.h"

namespace kadrio {

namespace {

std::optional<vision::HeadSuggestion> FindNoHead(const QImage&, const std::atomic<bool>*) { return std::nullopt; }

}  // namespace

HeadFinderFunction& HeadFinderHook() {
  static HeadFinderFunction finder = FindNoHead;
  return finder;
}

void ResetHeadFinder() { HeadFinderHook() = FindNoHead; }

struct HeadSuggester::Search {
  quint64 load = 0;
  std::atomic<bool> cancel{false};
  std::thread thread;
};

HeadSuggester::HeadSuggester(TForm1* form) : QObject(form), form_(form), view_(form->Image1) {
  form->Image1->installEventFilter(this);
}

// The window has one notice over the photo; the suggester's own words are the ones it last put
// there, while they are still shown.
QString HeadSuggester::Notice() const {
  return !form_->Notice->isHidden() && form_->Notice->text() == said_ ? said_ : QString();
}

void HeadSuggester::ShowNotice(const QString& text) {
  if (text.isEmpty()) {
    if (!Notice().isEmpty()) form_->Overlay.ShowNotice({});
    said_.clear();
    return;
  }
  said_ = text;
  form_->Overlay.ShowNotice(text);
  form_->Notice->raise();
}

QString SuggestionNotice(int facesFound, const QString& room) {
  QStringList lines;
  if (facesFound > 1)
    lines << QStringLiteral("%1 faces found: the largest is marked; drag to mark another.").arg(facesFound);
  if (!room.isEmpty()) lines << room;
  return lines.join(QLatin1Char('\n'));
}

HeadSuggester::~HeadSuggester() {
  CancelAll();
  for (const auto& search : searches_)
    if (search->thread.joinable()) search->thread.join();
}

void HeadSuggester::SetEnabled(bool on) {
  enabled_ = on;
  if (!on) {
    waitingForPaint_ = false;
    CancelAll();
  }
}

void HeadSuggester::CancelAll() {
  for (const auto& search : searches_) search->cancel = true;
}

void HeadSuggester::UserMarking() {
  userMarked_ = true;
  form_->SuggestionShown = false;
  CancelAll();
  ShowNotice({});
}

void HeadSuggester::PhotoLoaded() {
  ++load_;
  userMarked_ = false;
  form_->SuggestionShown = false;
  CancelAll();
  ShowNotice({});
  waitingForPaint_ = enabled_;
}

// The search starts once the new photo has been painted, so it never delays the first sight
// of the photo: the paint posts the start, which runs when the paint is done.
bool HeadSuggester::eventFilter(QObject* watched, QEvent* event) {
  if (waitingForPaint_ && watched == view_ && event->type() == QEvent::Paint) {
    waitingForPaint_ = false;
    QMetaObject::invokeMethod(this, [this, load = load_] { Start(load); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void HeadSuggester::Start(quint64 load) {
  if (load != load_ || !enabled_ || userMarked_ || !form_->PhotoLoaded()) return;
  const HeadFinderFunction finder = HeadFinderHook();
  if (!finder) return;
  auto search = std::make_unique<Search>();
  search->load = load;
  // The worker shares the photo's pixels: a write through the window's picture would detach
  // a copy of its own first, so these never change under the finder.
  const QImage picture = form_->Image1->Picture();
  const std::atomic<bool>* cancel = &search->cancel;
  try {
    search->thread = std::thread([this, finder, picture, cancel, load] {
      std::optional<vision::HeadSuggestion> found;
      try {
        found = finder(picture, cancel);
      } catch (...) {
        found.reset();  // a finder that fails suggests nothing; the user marks by hand as before
      }
      // This object outlives the thread (its destructor joins), so posting to it is safe.
      QMetaObject::invokeMethod(this, [this, load, found] { Answer(load, found); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    return;  // no thread to be had: no suggestion, the photo is marked by hand
  }
  searches_.push_back(std::move(search));
}

void HeadSuggester::Answer(quint64 load, const std::optional<vision::HeadSuggestion>& found) {
  const auto done = std::find_if(searches_.begin(), searches_.end(), [load](const auto& s) { return s->load == load; });
  if (done != searches_.end()) {
    (*done)->thread.join();  // its last act was to post this answer
    searches_.erase(done);
  }
  bool laid = false;
  if (!found && load == load_ && enabled_ && !userMarked_ && form_->PhotoLoaded()) emit NoFaceFound();
  if (found && load == load_ && enabled_ && !userMarked_ && form_->PhotoLoaded())
    Guarded([&] {
      laid = LaySuggestedMarking(*form_, *found);
      if (laid) ShowNotice(SuggestionNotice(found->facesFound, PlaceSuggestedFrame(*form_, *found)));
    });
  emit Answered(laid);
}

bool LaySuggestedMarking(TForm1& form, const vision::HeadSuggestion& head) {
  const QImage& photo = form.Image1->Picture();
  const TRect shown = form.Image1->DisplayedRect();
  const auto crown = PictureToDisplayed(head.crownX, head.crownY, photo.width(), photo.height(), shown);
  const auto chin = PictureToDisplayed(head.crownX, head.chinY, photo.width(), photo.height(), shown);
  // A press on row 0 reads as no press, and a short drag lays nothing: the same holds here.
  if (!crown || !chin || crown->y == 0 || chin->y - crown->y < kMinimumMarkPixels) return false;
  // The press and release of that drag, through the window's own handlers.
  form.DownX = crown->x;
  form.DownY = crown->y;
  form.Image1MouseUp(Qt::LeftButton, Qt::NoModifier, crown->x, chin->y);
  form.SuggestionShown = form.Shape1->isVisible();
  return true;
}

QString PlaceSuggestedFrame(TForm1& form, const vision::HeadSuggestion& head) {
  const QImage& picture = form.Image1->Picture();
  PlacementRules rules;
  rules.frame = form.CurrentFrameTemplate();
  const DocumentRules document = ReadDocumentRules(TIniFile(SettingsFilePath()), form.Country->currentText());
  if (document.eyeLine) {
    rules.eyeLineMinMm = document.eyeLine->minMm;
    rules.eyeLineMaxMm = document.eyeLine->maxMm;
  }
  // With Replace_Background=1 the room the photo lacks above and beside the head is painted,
  // unless the template's document refuses a replaced background.
  const bool painted = form.ReplaceBackground && !photo::BackgroundEditRefusal(WindowTemplate());
  const PlacementOutcome placed =
      painted ? photo::SuggestFrameOnPlain(photo::GuideOf(head), rules, picture.width(), picture.height(), form.Straighten)
              : photo::SuggestFrame(photo::GuideOf(head), rules, picture.width(), picture.height(), form.Straighten);
  if (!placed.placement) return QString::fromStdString(TooLittleRoomText(placed.past));

  // The frame on screen is the placed frame seen through the displayed photo; its scale is the
  // bar's on screen, as a head-size step would lay it.
  const TRect shown = form.Image1->DisplayedRect();
  const Box& f = placed.placement->frame;
  const auto corner = [&](double x, double y) {
    return DisplayPoint{static_cast<int32_t>(std::lround(shown.Left + x * shown.Width() / picture.width())),
                        static_cast<int32_t>(std::lround(shown.Top + y * shown.Height() / picture.height()))};
  };
  const DisplayPoint topLeft = corner(f.left, f.top);
  const DisplayPoint bottomRight = corner(double(f.left) + f.width, double(f.top) + f.height);
  const Box onForm{topLeft.x + form.Image1->x(), topLeft.y + form.Image1->y(), bottomRight.x - topLeft.x,
                   bottomRight.y - topLeft.y};
  const int32_t size = placed.placement->headSizeMm;
  if (size != form.SizeVal->Value()) form.SizeVal->SetValue(size);
  form.PixelsPerMm = placed.placement->pixelsPerMm * shown.Width() / picture.width();
  form.Overlay.PlaceFrame(onForm);
  form.Overlay.ShowCrownMargin(CrownMarginMm(form.DownY, onForm.top, form.PixelsPerMm));
  form.setWindowTitle(MarkingCaption(onForm, form.PixelsPerMm, form.ImageFileName));
  form.Overlay.Anchor();
  return placed.turnRefused ? QString::fromLatin1(kNotStraightenedText) : QString();
}

}  // namespace kadrio
