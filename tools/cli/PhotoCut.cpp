/*
 * Cuts the marked head out of a photo at full resolution and makes the finished picture from it.
 * MakeIdentityPhoto checks the marks, derives the scale, has MarkHead lay the frame and passes
 * that frame to CutFrame. Resizing comes before tiling, so a sheet repeats the photo at its final
 * size. The sizes of the frame and of the resized photo are checked before either is made, and a
 * refusal is thrown as Error.
 */
#include "cli/PhotoCut.h"

#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "imaging/Tiling.h"
#include "imaging/bitmapstuff.h"
#include "platform/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio::cli {

namespace {

std::string SizeText(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

QImage CutFrame(const QImage& photo, const Box& frame) {
  if (frame.width < 1 || frame.height < 1)
    throw Error("The frame is " + SizeText(frame.width, frame.height) +
                " pixels and holds no picture; check the template's Width and Height");
  // The area is multiplied in 64 bits, as two int sides could overflow their own type. Dividing
  // the byte limit by 3 gives the number of 24-bit pixels it allows.
  if (int64_t(frame.width) > kMaxPictureSide || int64_t(frame.height) > kMaxPictureSide ||
      int64_t(frame.width) * frame.height > kMaxPictureBytes / 3)
    throw Error("The frame would be " + SizeText(frame.width, frame.height) +
                " pixels, more than the program can hold (at most " + std::to_string(kMaxPictureSide) +
                " pixels a side and " + std::to_string(kMaxPictureBytes >> 20) + " MB of pixels)");
  QImage cut = NewBitmap24(frame.width, frame.height, 0x00FFFFFF);
  if (cut.isNull()) throw Error("Not enough memory for a frame of " + SizeText(frame.width, frame.height) + " pixels");

  // The part of the frame that lies on the photo; 64-bit edges, as a frame may reach far out.
  const int64_t left = std::max<int64_t>(frame.left, 0);
  const int64_t top = std::max<int64_t>(frame.top, 0);
  const int64_t right = std::min<int64_t>(int64_t(frame.left) + frame.width, photo.width());
  const int64_t bottom = std::min<int64_t>(int64_t(frame.top) + frame.height, photo.height());
  // A frame wholly off the photo is no error and stays all white. Leaving here also keeps an empty
  // or negative rectangle from reaching QImage::copy.
  if (left >= right || top >= bottom) return cut;

  const QRect inside(int(left), int(top), int(right - left), int(bottom - top));
  QImage part = photo.copy(inside);
  // The row copy below counts three bytes per pixel, so the part must have the same 24-bit layout
  // as the cut.
  MakeWorking24(part);
  const size_t rowBytes = size_t(inside.width()) * 3;
  // Where the photo's part starts inside the frame. With frame.left -10, width 100 and a photo 80
  // wide, left is 0, right is 80 and dx is 10: columns 10 to 89 are filled, and 10 stay white on
  // either side.
  const int dx = int(left - frame.left);
  const int dy = int(top - frame.top);
  // Copied row by row because QImage pads its scan lines, and the two pictures can differ in
  // width.
  for (int y = 0; y < inside.height(); ++y)
    std::memcpy(cut.scanLine(dy + y) + size_t(dx) * 3, part.constScanLine(y), rowBytes);
  return cut;
}

IdentityPhoto MakeIdentityPhoto(const QImage& photo, const PhotoRequest& r, const TemplateSettings& settings) {
  if (r.crownX < 0 || r.crownX >= photo.width() || r.crownY < 0 || r.crownY >= photo.height())
    throw Error("The crown point " + std::to_string(r.crownX) + "," + std::to_string(r.crownY) +
                " lies outside the photo of " + SizeText(photo.width(), photo.height()) + " pixels");
  // Subtracted in 64 bits so that extreme chin values can't wrap. A chin above the crown gives a
  // negative span, which the same test refuses.
  const int64_t span = int64_t(r.chinY) - r.crownY;
  if (span < kMinimumMarkPixels)
    throw Error("The chin row " + std::to_string(r.chinY) + " must lie at least " +
                std::to_string(kMinimumMarkPixels) + " pixels below the crown row " + std::to_string(r.crownY));

  // Min first, as the marking refuses it; then the frame's size at this scale, so that a huge
  // template or span is refused before its size could overflow the frame's integers.
  CheckMinHeadSize(settings.frame.min);
  // The marked span stands for frame.min, so a span of 300 with a min of 30 gives a scale of 10,
  // and a framWidth of 35 becomes 350 pixels.
  const double scale = double(span) / settings.frame.min;
  const double frameWidth = settings.frame.framWidth * scale;
  const double frameHeight = settings.frame.framHeight * scale;
  if (std::abs(frameWidth) > kMaxPictureSide || std::abs(frameHeight) > kMaxPictureSide)
    throw Error("The frame would be about " + SizeText(int64_t(frameWidth), int64_t(frameHeight)) +
                " pixels, more than the program can hold (at most " + std::to_string(kMaxPictureSide) +
                " pixels a side)");

  IdentityPhoto result;
  result.marking = MarkHead(r.crownX, r.crownY, r.chinY, settings.frame);
  result.picture = CutFrame(photo, result.marking.frame);

  // A negative imageSize keeps the cut at the photo's own resolution.
  if (settings.data.imageSize >= 0) {
    TRect target;
    ComputeSize(&result.picture, 2, settings.data.imageSize, target);
    if (target.Right < 1 || target.Bottom < 1)
      throw Error("Image_Size " + std::to_string(settings.data.imageSize) + " leaves a photo of " +
                  SizeText(target.Right, target.Bottom) + " pixels, which has nothing to save");
    if (int64_t(target.Right) > kMaxPictureSide || int64_t(target.Bottom) > kMaxPictureSide ||
        int64_t(target.Right) * target.Bottom > kMaxPictureBytes / 3)
      throw Error("Image_Size " + std::to_string(settings.data.imageSize) + " would make a photo of " +
                  SizeText(target.Right, target.Bottom) + " pixels, more than the program can hold");
    ResizeToRect(result.picture, target, 5);
  }
  if (r.sheet) {
    result.picture = TileImage(result.picture, settings.cols, settings.rows);
    if (result.picture.isNull())
      throw Error("A sheet of " + std::to_string(settings.cols) + " x " + std::to_string(settings.rows) +
                  " photos has no pixels; check the template's Print Cols and Print Rows");
  }
  return result;
}

}  // namespace kadrio::cli
