#pragma once
// One click on the photo wipes the marking shown, the head finder's suggestion among them.
// The marking is kept before it goes, so Ctrl+Z in the main window brings it back, also after
// a drag laid another one; a new photo forgets it.
#include <QString>
#include <optional>

#include "imaging/MarkAnchor.h"

namespace kadrio {

class TForm1;

// What Ctrl+R says when there is no marking to capture.
inline constexpr const char* kMarkHeadFirstText = "Mark the head first: drag from the top of the head down to the chin.";

struct KeptMarking {
  MarkAnchor anchor;  // the bar's ends, the frame and the scale, and where the photo was displayed then
  int32_t headSizeMm = 0;
  bool suggestion = false;  // it was the head finder's suggestion, untouched
};

// The marking shown on `form`'s photo, or nothing when none is.
std::optional<KeptMarking> KeepMarking(const TForm1& form);

// Lays `kept` again on the photo as it is displayed now. False, changing nothing, when it was
// laid on another photo or cannot be mapped onto this display.
bool RestoreMarking(TForm1& form, const KeptMarking& kept);

// After a press and release that laid no marking: when one was taken away, the notice over
// the photo says how to bring it back.
void SayMarkingTaken(TForm1& form);

// Ctrl+Z: the marking taken away comes back; nothing happens when there is none.
void UndoMarkingTaken(TForm1& form);

}  // namespace kadrio
