#pragma once
// The marking drawn over the main window's photo: the crown-to-chin bar (Shape1), the
// template's frame (Shape2), the head-size label (Label7) and the crown-margin label (Label8).
// It lays them from a marking, anchors them to the photo as displayed, and follows the photo
// when the window re-lays it. The window's handlers decide when; this places the widgets.
#include <QSize>
#include <QString>

#include "imaging/FrameGeometry.h"
#include "imaging/MarkAnchor.h"

namespace kadrio {

class TForm1;

class MarkingOverlay {
 public:
  explicit MarkingOverlay(TForm1& form) : form_(form) {}

  // Creates the bar, the frame and the two labels on the window, hidden, stacked in that
  // order above what is already there; the bar and the frame hand their wheel turns to the
  // window's event filter.
  void Build();

  Box BarBox() const;
  Box FrameBox() const;
  void PlaceFrame(const Box& frame);
  void PlaceLabels();

  // Lays a completed marking: the bar, the frame, the labels, all shown, then anchored.
  void Show(const Marking& m);
  // Hides every marker and forgets the anchor.
  void Hide();
  void ShowHeadSize(int32_t mm);
  void ShowCrownMargin(int32_t mm);
  // The crown margin read from the bar and the frame as they lie now.
  void UpdateCrownMargin();

  // Hides the bar, the labels, the notice and the template's name while a capture paints the
  // window, and takes the halo off the frame's outline; ShowMarkers puts back what was shown.
  void HideMarkers();
  void ShowMarkers();

  // The notice over the top of the photo (empty hides it), and the template in use with its
  // size in the window's lower left corner.
  void ShowNotice(const QString& text);
  void ShowTemplateInUse(const QString& name, int32_t widthMm, int32_t heightMm);
  // Places the notice and the template's name for the window's size.
  void PlaceCornerLabels();

  bool Anchored() const { return anchor_.valid; }
  void Anchor();
  // After the window was resized from `oldSize`: the markers follow the photo's new place.
  void FollowDisplayedPhoto(const QSize& oldSize);

 private:
  TForm1& form_;
  MarkAnchor anchor_;
  bool noticeWasShown_ = false;
  bool templateWasShown_ = false;
};

}  // namespace kadrio
