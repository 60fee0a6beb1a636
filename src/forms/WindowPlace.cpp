/*
 * Works out where windows go and how large they are. Most functions are plain arithmetic on
 * rectangles and sizes; PlaceFromStored and FitWindowToPhoto apply the results to a window.
 * StoredPlace produces the text that PlaceFromStored reads back, so their encodings must match.
 * For a new photo, FitWindowToPhoto measures the room, FitToPhotoShape picks the size and
 * KeptInside moves the result onto the screen.
 */
#include "forms/WindowPlace.h"

#include <QScreen>
#include <algorithm>
#include <cmath>

namespace kadrio {

namespace {
// Narrower, the notices over the photo would wrap into many lines.
constexpr int kNarrowestMainWidth = 360;
}  // namespace

// An available area of 1920 x 1080 gives 576 x 720. A narrow screen caps the width alone, leaving
// the height at two thirds.
QRect PortraitOpening(const QRect& available) {
  const int height = available.height() * 2 / 3;
  const int width = std::min(available.width(), height * 4 / 5);
  QRect r(0, 0, width, height);
  r.moveCenter(available.center());
  return r;
}

bool PlaceFromStored(QWidget& window, const QString& stored, const QRect& available) {
  const QString value = stored.trimmed();
  if (value.isEmpty()) return false;
  const QByteArray place = QByteArray::fromBase64(value.toLatin1(), QByteArray::Base64UrlEncoding);
  // The word "auto" is tested first, so it never reaches restoreGeometry as data. A place that
  // restoreGeometry refuses also gets the portrait opening, and the result is still true.
  if (value.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0 || !window.restoreGeometry(place))
    window.setGeometry(PortraitOpening(available));
  return true;
}

QRect FitToPhotoShape(const QRect& current, QSize photo, const QRect& room, int minWidth) {
  if (photo.width() <= 0 || photo.height() <= 0 || room.width() <= 0 || room.height() <= 0) return current;
  const double shape = double(photo.width()) / photo.height();
  int height = std::min(current.height(), room.height());
  int width = int(std::lround(height * shape));
  // At a shape of 1.5, a height of 341 asks for a width of 512; in a room 400 wide it becomes 400
  // x 267.
  if (width > room.width()) {
    width = room.width();
    height = std::min(height, int(std::lround(width / shape)));
  }
  // The room wins over minWidth. A 3:4 photo at height 341 asks for 256 and is widened to 360, but
  // a room 300 wide would give 300.
  width = std::min(std::max(width, minWidth), room.width());
  QRect r(0, 0, width, std::max(1, height));
  r.moveCenter(current.center());
  return KeptInside(r, room);
}

// The scale never exceeds 1, so a small picture is not enlarged. A 1600 x 1400 picture in a room
// of 1000 x 723 with 23 extra is halved, giving 800 x 723. Rounding down keeps the picture within
// the room. Unlike FitToPhotoShape, minWidth wins here over a narrower room.
QSize ClientSizeForPicture(QSize picture, QSize room, int extraHeight, int minWidth) {
  const int roomHeight = std::max(1, room.height() - extraHeight);
  double scale = 1.0;
  if (picture.width() > 0 && picture.height() > 0)
    scale = std::min({1.0, double(room.width()) / picture.width(), double(roomHeight) / picture.height()});
  const int width = std::max(1, int(std::floor(picture.width() * scale)));
  const int height = std::max(1, int(std::floor(picture.height() * scale)));
  return QSize(std::min(std::max(width, minWidth), std::max(room.width(), minWidth)), height + extraHeight);
}

std::vector<int> StatusTextLines(const std::vector<int>& widths, int width, int gap) {
  std::vector<int> lines(widths.size(), 0);
  int line = 0, used = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    if (widths[i] > 0) {
      if (used > 0 && used + gap + widths[i] > width) {
        ++line;
        used = 0;
      }
      used += gap + widths[i];
    }
    lines[i] = line;
  }
  return lines;
}

// The left and top edges are corrected last, so they win when the frame is larger than the room: a
// frame 1200 wide in a room 1000 wide ends at the room's left edge and overhangs on the right.
QRect KeptInside(const QRect& frame, const QRect& room) {
  QRect r = frame;
  if (r.right() > room.right()) r.moveRight(room.right());
  if (r.bottom() > room.bottom()) r.moveBottom(room.bottom());
  if (r.left() < room.left()) r.moveLeft(room.left());
  if (r.top() < room.top()) r.moveTop(room.top());
  return r;
}

void FitWindowToPhoto(QWidget& window, QSize photo) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  // The client area may use the available area less the frame the window manager adds.
  const QRect outer = window.frameGeometry(), inner = window.geometry();
  const QRect available = screen->availableGeometry();
  // setGeometry places the client area, so each side of the room is moved in by the frame's
  // thickness there.
  const QRect room = available.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                        inner.right() - outer.right(), inner.bottom() - outer.bottom());
  const QRect fitted = FitToPhotoShape(inner, photo, room, kNarrowestMainWidth);
  if (fitted != inner) window.setGeometry(fitted);
}

QString StoredPlace(const QWidget& window) {
  return QString::fromLatin1(
      window.saveGeometry().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace kadrio
