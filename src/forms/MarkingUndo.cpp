/*
 * Copies the marking shown out of the form and later maps it onto the photo as displayed by then.
 * The copy carries the picture's cache key, so it is laid again only on that same picture.
 */
#include "forms/MarkingUndo.h"

#include "forms/Unit1.h"

namespace kadrio {

// A DownY or PixelsPerMm of 0 counts as no marking, even while the bar is visible.
std::optional<KeptMarking> KeepMarking(const TForm1& form) {
  if (!form.Shape1->isVisible() || form.DownY == 0 || form.PixelsPerMm == 0 || !form.PhotoLoaded()) return std::nullopt;
  KeptMarking kept;
  kept.anchor.valid = true;
  kept.anchor.pictureKey = form.Image1->Picture().cacheKey();
  kept.anchor.displayed = form.Image1->DisplayedRect();
  kept.anchor.downX = form.DownX;
  kept.anchor.downY = form.DownY;
  kept.anchor.upY = form.UpY;
  kept.anchor.frame = form.Overlay.FrameBox();
  kept.anchor.pixelsPerMm = form.PixelsPerMm;
  kept.headSizeMm = form.SizeVal->Value();
  kept.suggestion = form.SuggestionShown;
  return kept;
}

bool RestoreMarking(TForm1& form, const KeptMarking& kept) {
  if (!form.PhotoLoaded() || kept.anchor.pictureKey != form.Image1->Picture().cacheKey()) return false;
  const std::optional<FollowedMarking> at = FollowMarking(kept.anchor, form.Image1->DisplayedRect());
  // Both refusals come before the first write to the form, so false leaves it untouched.
  if (!at || at->upY <= at->downY) return false;
  form.DownX = at->downX;
  form.DownY = at->downY;
  form.UpY = at->upY;
  Marking m;
  // With downY 100 and upY 400 the bar is 300 high.
  m.bar = Box{at->downX, at->downY, 1, at->upY - at->downY};
  m.frame = at->frame;
  m.headSizeMm = kept.headSizeMm;
  m.pixelsPerMm = at->pixelsPerMm;
  m.crownMarginMm = CrownMarginMm(at->downY, at->frame.top, at->pixelsPerMm);
  form.Overlay.Show(m);
  form.SuggestionShown = kept.suggestion;
  return true;
}

void SayMarkingTaken(TForm1& form) {
  if (form.TakenMarking && !form.Shape1->isVisible())
    form.Overlay.ShowNotice(QStringLiteral("Marking removed: Ctrl+Z brings it back."));
}

void UndoMarkingTaken(TForm1& form) {
  // A failed restore keeps the marking for another try.
  if (!form.TakenMarking || !RestoreMarking(form, *form.TakenMarking)) return;
  form.TakenMarking.reset();
  form.Overlay.ShowNotice(QString());
}

}  // namespace kadrio
