#pragma once
// The head's turn, from a rigid fit of the mesh points to the canonical face.
#include <optional>

#include "vision/FaceMesh.h"

namespace kadrio::vision {

struct HeadPose {
  double yaw = 0;    // degrees; above 0: the face turned towards the photo's right
  double pitch = 0;  // degrees; above 0: the chin raised; 0 a head held level before the camera
  double roll = 0;   // degrees; above 0: the head leaning towards the photo's right
};

// The rotation that best carries the canonical face onto the mesh (a weighted least-squares
// fit with scale, over the canonical face's stiff points), as three angles; nothing when the
// mesh has no depth or the fit is degenerate.
std::optional<HeadPose> FitHeadPose(const FaceMeshPoints& mesh);

}  // namespace kadrio::vision
