#pragma once
// The head suggestion of the main window. After a photo is loaded and painted, the head finder
// runs on a worker thread; the crown and chin it finds are laid as the marking a drag between
// them would lay, unless the user has started a marking or another photo has been loaded since.
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vision/HeadFinder.h"

class QImage;
class QLabel;

namespace kadrio {

class TForm1;

// The finder the window calls, on a worker thread: the picture in, the head or nothing out.
// It is expected to return early once `cancel` becomes true.
using HeadFinderFunction =
    std::function<std::optional<vision::HeadSuggestion>(const QImage& picture, const std::atomic<bool>* cancel)>;

// Set once at start-up, before any photo is loaded. The default finds nothing.
HeadFinderFunction& HeadFinderHook();
// Puts the default back.
void ResetHeadFinder();

class HeadSuggester : public QObject {
  Q_OBJECT
 public:
  explicit HeadSuggester(TForm1* form);
  // Cancels the searches still running and waits for them to end.
  ~HeadSuggester() override;

  // Off cancels a running search and suggests nothing until turned on again.
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  // Called after every successful load, with the new photo in the view.
  void PhotoLoaded();
  // Called when the user starts or changes a marking: the search for this photo is cancelled
  // and its answer dropped.
  void UserMarking();
  // The note shown over the photo after a suggestion (how many faces, too little room), or
  // empty when none is shown.
  QString Notice() const;

 signals:
  // Each search's answer, once handled on the window's thread; `laid` tells whether it laid
  // the marking.
  void Answered(bool laid);
  // The search for the photo shown found no face (emitted before Answered).
  void NoFaceFound();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Search;
  void Start(quint64 load);
  void Answer(quint64 load, const std::optional<vision::HeadSuggestion>& found);
  void CancelAll();

  TForm1* form_;
  // The photo's view, watched for its paint. Compared by address only: it may see events while
  // the window is being torn down.
  const QObject* view_;
  bool enabled_ = false;
  quint64 load_ = 0;  // counts the loads; an answer about an earlier one is ignored
  bool waitingForPaint_ = false;
  bool userMarked_ = false;
  std::vector<std::unique_ptr<Search>> searches_;
  QString said_;  // the notice this suggester last showed over the photo
  void ShowNotice(const QString& text);
};

// What the window says about a suggestion laid: how many faces were found when more than one,
// and what the room in the photo forbade (`room`: why no frame fits, or that it was not
// straightened). Empty when there is nothing to say.
QString SuggestionNotice(int facesFound, const QString& room);

// Lays the marking a drag from the suggested crown down to the chin row would lay on the photo
// shown. Returns false, changing nothing, when that drag would lay none (too short, or starting
// on the window's top row).
bool LaySuggestedMarking(TForm1& form, const vision::HeadSuggestion& head);

// Then lays the frame where the suggestion's placement puts it (photo/Framing.h: the head size
// nearest the middle of Min..Max, the eye line, the face's axis, room to straighten), in the
// photo's pixels seen on screen. Returns what the room forbade: why no frame fits (the marking
// laid by the drag stays), or "Not straightened: ..."; empty when nothing was forbidden.
QString PlaceSuggestedFrame(TForm1& form, const vision::HeadSuggestion& head);

}  // namespace kadrio
