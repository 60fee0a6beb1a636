#pragma once
// The person's matte over a finished cut: the selfie segmentation's mask at 256 x 256, refined
// on the cut's own pixels by a guided filter (the cut as guide), so hair, ears and shoulders keep
// the edges the photo shows.
#include <QImage>
#include <QRect>
#include <optional>

#include "imaging/Composite.h"

namespace kadrio::vision {

// The matte of `cut` (any format; 24-bit BGR read in place). Pixels outside `photoPart` (the
// part of the cut that came from the photo; the whole cut when absent) are background: that is
// where the frame ran past the photo. Nothing when the networks could not be loaded. Safe from
// any thread (the network's lock is taken).
std::optional<AlphaMatte> MattePerson(const QImage& cut, const std::optional<QRect>& photoPart = std::nullopt);

// The person of `cut` set on `colour` over the whole picture (imaging/Composite.h), the part
// outside `photoPart` included. Throws Error, leaving the cut as it was, when the networks
// could not be loaded.
void PlainBackground(QImage& cut, Rgb8 colour, const std::optional<QRect>& photoPart = std::nullopt);

}  // namespace kadrio::vision
