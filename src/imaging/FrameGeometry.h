#pragma once
// The crown-to-chin marking: from one drag to the frame of the template's photo size.
// Plain functions, used by the main window (screen pixels) and the command line (photo pixels).
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace kadrio {

// A box given by its top-left corner and size, as the markers are placed.
struct Box {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend constexpr bool operator==(const Box&, const Box&) = default;
};

// The template values the marking reads, in millimetres.
struct FrameTemplate {
  int32_t framWidth = 35;
  int32_t framHeight = 45;
  int32_t min = 29;
  int32_t max = 34;
};

// Frames beyond this many pixels a side are refused rather than wrapped.
inline constexpr double kMaxFramePixels = 16777215.0;

// Drags shorter than this many pixels (downward) mark nothing.
inline constexpr int32_t kMinimumMarkPixels = 10;

// Pixels per millimetre: the double-precision quotient of the bar's height and the head size.
long double ScaleFor(int32_t barHeight, int32_t headSizeMm);

// The frame of framWidth x framHeight mm at the given scale, centred on the bar.
Box LayFrame(const Box& bar, long double pixelsPerMm, int32_t framWidth, int32_t framHeight);

// Millimetres from the frame's top edge down to the crown.
int32_t CrownMarginMm(int32_t crownY, int32_t frameTop, long double pixelsPerMm);

// "%0.1fmm(%0.1fin)  %0.1fmm(%0.1fin) %s": the frame's height then width, in mm and inches.
QString MarkingCaption(const Box& frame, long double pixelsPerMm, const QString& fileName,
                       const QLocale& locale = QLocale());

// Everything one completed marking lays out.
struct Marking {
  Box bar;
  Box frame;
  int32_t headSizeMm = 0;  // starts at the template's Min
  long double pixelsPerMm = 0;
  int32_t crownMarginMm = 0;
};

// Throws Error when the template's Min is below 1 (it would divide by zero or mirror the frame).
void CheckMinHeadSize(int32_t minMm);

// The marking for a press at (downX, downY) released at row upY, whose span is `t.min` mm.
// The caller has already checked that upY - downY >= kMinimumMarkPixels.
Marking MarkHead(int32_t downX, int32_t downY, int32_t upY, const FrameTemplate& t);

// Said when no head size within the template's Min..Max keeps the frame inside the photo.
inline constexpr const char* kTooLittleRoomText =
    "The photo has too little room above the head for this template: use a photo with more space around the head.";

// The head size within the template's Min..Max at which the frame laid on `bar` (as MarkHead
// and StepHead lay it) lies wholly inside `photo`: the smallest such size, as a marking starts
// at Min, or nothing when no size does. A larger head size means a smaller frame around the
// same bar. Nothing when Min is below 1 or above Max.
std::optional<int32_t> HeadSizeInside(const Box& bar, const FrameTemplate& t, const Box& photo);

// A head-size step before any marking: the size moves by 1 mm as StepHead moves it and is then
// brought within min..max (min when max is below it), as a marking would start it at min.
int32_t StepSizeField(int32_t sizeMm, bool up, const FrameTemplate& t);

// One head-size step on an existing marking: the size moves by 1 mm within min..max
// (never below 1 mm), the scale follows, and the frame is laid afresh on the bar.
Marking StepHead(const Marking& current, bool up, const FrameTemplate& t);

}  // namespace kadrio
