#pragma once
// HEIC photos decoded on the processors the process may use: a single HEVC picture with the
// decoder's worker threads (its wavefront rows in parallel), a grid of tiles one tile per
// thread, each tile converted into the picture as soon as it is decoded, turned and mirrored
// as the file says on the way, so no full-size intermediate picture is ever held.
#include <QByteArray>
#include <QImage>
#include <optional>

namespace kadrio::formats {

// The file's primary picture as a 24-bit picture (Format_BGR888), or nothing when the file is
// beyond the plain case (see HeifHevcLayout.h) or its data does not decode: the caller then
// reads it with libheif, which decodes or says what is wrong. Throws the picture budget's
// failure for a picture too large.
std::optional<QImage> DecodeHeic(const QByteArray& file);

}  // namespace kadrio::formats
