#pragma once
// MediaPipe's canonical face: the 468 mesh points of an average face, upright and facing the
// viewer, in centimetres (x to the viewer's right, y up, z towards the viewer). Generated from
// the face mesh package by tools/models/canonical_face.py.
#include <array>
#include <vector>

namespace kadrio::vision {

struct CanonicalPoint {
  float x, y, z;
};

struct CanonicalWeight {
  int index;     // a mesh point
  float weight;  // its weight in the rigid fit
};

const std::array<CanonicalPoint, 468>& CanonicalFace();

// The points the package's own rigid fit uses, with their weights (the face's stiff parts:
// forehead, nose, cheekbones; no lips or lids).
const std::vector<CanonicalWeight>& CanonicalFitWeights();

}  // namespace kadrio::vision
