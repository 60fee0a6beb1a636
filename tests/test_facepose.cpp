// The head pose's signs and zero, on the canonical face turned by known angles and seen as the
// mesh network gives its points (image x right, y down, depth growing away from the camera).
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/core.hpp>

#include "vision/CanonicalFace.h"
#include "vision/FacePose.h"

using namespace kadrio::vision;

namespace {

// The canonical face turned chin-up by `up` degrees, then towards the photo's right by `right`,
// scaled to pixels and placed in a photo.
FaceMeshPoints Seen(double up, double right) {
  const double a = up * M_PI / 180, b = right * M_PI / 180;
  // Forward (z) tips up for a raised chin, and to the viewer's right (+x) for a turn that way.
  const cv::Matx33d pitch(1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a));
  const cv::Matx33d yaw(std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b));
  FaceMeshPoints mesh;
  for (const CanonicalPoint& p : CanonicalFace()) {
    const cv::Vec3d q = yaw * (pitch * cv::Vec3d(p.x, p.y, p.z));
    mesh.points.emplace_back(200 + 12 * q[0], 250 - 12 * q[1]);
    mesh.depth.push_back(-12 * q[2]);
  }
  mesh.presence = 1;
  return mesh;
}

}  // namespace

TEST(FacePose, TurnsOfKnownSignAndSize) {
  const std::optional<HeadPose> zero = FitHeadPose(Seen(0, 0));
  ASSERT_TRUE(zero);
  EXPECT_NEAR(zero->yaw, 0, 0.1);
  // A head held level reads about 10° chin-down of the canonical face: that face itself is chin-up.
  EXPECT_NEAR(zero->pitch, 10, 0.1);
  struct Case { double up, right; };
  for (const Case c : {Case{15, 0}, Case{-15, 0}, Case{0, 20}, Case{0, -20}, Case{-10, 12}}) {
    const std::optional<HeadPose> pose = FitHeadPose(Seen(c.up, c.right));
    ASSERT_TRUE(pose);
    EXPECT_NEAR(pose->pitch - zero->pitch, c.up, 1) << c.up << ", " << c.right;
    EXPECT_NEAR(pose->yaw, c.right, 1) << c.up << ", " << c.right;
  }
}

TEST(FacePose, NoDepthNoPose) {
  FaceMeshPoints mesh = Seen(0, 0);
  mesh.depth.clear();
  EXPECT_FALSE(FitHeadPose(mesh));
}
