#pragma once
// Where the main window opens. The Settings key "Main_Window" of the section "Data" turns it
// on: absent, the window opens at its designed 540 x 341 and nothing is recorded; "auto", it
// opens sized for a portrait photo; otherwise it holds the place the window had when it last
// closed, which the window records there on closing.
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

namespace kadrio {

inline constexpr const char* kMainWindowKey = "Main_Window";

// The client area for a portrait photo on a screen whose available area is `available`: two
// thirds of its height, four fifths as wide as high (a 3:4 photo with room to spare), centred.
QRect PortraitOpening(const QRect& available);

// Places the window as the key's value `stored` says; false (the window left as it is) when the
// value is empty, as when the key is absent.
bool PlaceFromStored(QWidget& window, const QString& stored, const QRect& available);

// The window's place as the key records it.
QString StoredPlace(const QWidget& window);

// The client area that shows a photo of `photo`'s shape: as high as `current`, as wide as the
// photo's shape asks, at least `minWidth`; within `room` (the screen's available area less the
// window's frame), smaller keeping the shape when it would not fit. Centred where `current`
// was, and moved inside `room`. `current` itself when the photo has no area.
QRect FitToPhotoShape(const QRect& current, QSize photo, const QRect& room, int minWidth);

// The client size that shows `picture` at its own size with `extraHeight` below it (the status
// bar), within `room`: scaled down keeping its shape when it does not fit; at least `minWidth`
// wide.
QSize ClientSizeForPicture(QSize picture, QSize room, int extraHeight, int minWidth);

// The line (0 up) of each status text, given their widths in order, so that each shows whole on
// a bar `width` wide with `gap` before each: a line takes the texts while they fit, the next
// starts with the one that does not. An empty text (width 0) takes no room and adds no line.
std::vector<int> StatusTextLines(const std::vector<int>& widths, int width, int gap);

// With Main_Window in use, a newly loaded photo reshapes the window to the photo's shape
// (FitToPhotoShape) within its screen, so a landscape photo fills it as a portrait one does.
void FitWindowToPhoto(QWidget& window, QSize photo);

// `frame` moved, not resized, so that as much of it as can lies inside `room`, its top left
// corner first.
QRect KeptInside(const QRect& frame, const QRect& room);

}  // namespace kadrio
