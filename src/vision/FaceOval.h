#pragma once
// The face inside its outline, for measuring the light on it (auto light).
#include <QImage>
#include <optional>

#include "imaging/AutoLight.h"

namespace kadrio::vision {

// The box around the largest face's outline (the mesh's oval drawn 10 % in towards its middle,
// so no hair or background is in), in the picture's pixels; nothing when no face is found.
std::optional<FaceArea> FindFaceArea(const QImage& picture);

}  // namespace kadrio::vision
