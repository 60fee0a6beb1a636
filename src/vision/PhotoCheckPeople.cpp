// The checks of who is in the frame and whether the chin is in it: another_person (a second
// face, a second person's mask, a hand or arm beside the head) and chin_visible.
#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/Colour.h"
#include "vision/HeadChin.h"
#include "vision/PhotoCheckParts.h"

namespace kadrio::vision {
namespace {

constexpr double kChinRoomPass = 2, kChinRoomWarn = 0.5;  // mm below the chin
constexpr double kOtherFail = 2, kOtherWarn = 0.5;        // % of the photo another person's mask covers
constexpr double kSkinBesideWarn = 1;                     // % of the photo skin-coloured beside the head
constexpr double kSkinLike = 14;                          // ΔE to the cheeks' colour
constexpr int kCoarseSide = 128;                          // the person mask's parts are judged this small
constexpr int kRightCheek = 205, kLeftCheek = 425, kRightFaceSide = 234, kLeftFaceSide = 454;

CheckResult ChinCheck(const CheckContext& c) {
  const std::vector<cv::Point2d>& p = c.analysis.mesh->points;
  // The chin's lower edge, as head_height measures to it; the mesh's jaw where no edge is seen
  // (the mesh follows a chin the frame cuts off, below the photo's edge).
  double chinY = p[kChinTip].y;
  for (int i : kJawOutline) chinY = std::max(chinY, p[size_t(i)].y);
  if (const std::optional<double> edge = ChinRow(c.analysis.work.rgb, p)) chinY = std::max(chinY, *edge);
  const double room = c.Mm(c.analysis.work.rgb.rows - chinY);
  const Verdict v = AtLeast(room, kChinRoomPass, kChinRoomWarn);
  return Result("chin_visible", v, room, "mm",
                "the chin inside the frame, at least " + Fixed(kChinRoomPass, 0) + " mm above the bottom edge (" +
                    Fixed(kChinRoomWarn, 1) + " mm at least)",
                v == Verdict::Pass ? ""
                : room < 0         ? "The chin is cut off: leave room below the chin, or mark the head again"
                                   : "The chin touches the bottom edge: leave room below the chin");
}

CheckResult OtherPersonCheck(const CheckContext& c) {
  const FaceAnalysis& a = c.analysis;
  const cv::Mat& rgb = a.work.rgb;
  const double photoArea = double(rgb.total());
  const std::string rule = "no other face, person, hand or arm in the frame";
  // Another face, of any size: the faces check weighs how large it is.
  if (a.faces.size() > 1) {
    double largest = 0;
    for (size_t i = 1; i < a.faces.size(); ++i) largest = std::max(largest, a.faces[i].area());
    return Result("another_person", Verdict::Fail, largest / photoArea * 100, "%", rule + " (another face found)",
                  "Only the one person may be in the photo");
  }
  if (a.personMask.empty()) return NotChecked("another_person", "The person mask was not made");
  const double f = std::min(1.0, double(kCoarseSide) / std::max(rgb.cols, rgb.rows));
  const cv::Size coarse(std::max(1, cvRound(rgb.cols * f)), std::max(1, cvRound(rgb.rows * f)));
  cv::Mat mask, small, labels, stats, centroids;
  cv::resize(a.personMask, mask, coarse, 0, 0, cv::INTER_LINEAR);  // the mask is smooth already
  const cv::Mat person = mask > 0.5f;
  const int count = cv::connectedComponentsWithStats(person, labels, stats, centroids, 8, CV_32S);
  const std::vector<cv::Point2d>& p = a.mesh->points;
  const cv::Point nose(std::clamp(cvRound(p[4].x * f), 0, coarse.width - 1), std::clamp(cvRound(p[4].y * f), 0, coarse.height - 1));
  const int self = labels.at<int>(nose);
  double other = 0;
  for (int i = 1; i < count; ++i)
    if (i != self) other = std::max(other, double(stats.at<int>(i, cv::CC_STAT_AREA)) / coarse.area() * 100);
  if (other >= kOtherWarn) {
    const Verdict v = other >= kOtherFail ? Verdict::Fail : Verdict::Warn;
    return Result("another_person", v, other, "%", rule + " (a part of a person apart from the one photographed)",
                  "Only the one person may be in the photo: nobody else, not a shoulder or a hand at the edge");
  }
  // A hand or arm raised beside the head: skin-coloured pixels of the person well clear of the face.
  cv::resize(rgb, small, coarse, 0, 0, cv::INTER_LINEAR);
  const auto labAt = [&](int x, int y) {
    const cv::Vec3b v = small.at<cv::Vec3b>(y, x);
    return SrgbToLab(v[0], v[1], v[2]);
  };
  cv::Vec3d skin(0, 0, 0);
  for (int id : {kRightCheek, kLeftCheek})
    skin += labAt(std::clamp(cvRound(p[size_t(id)].x * f), 0, coarse.width - 1),
                  std::clamp(cvRound(p[size_t(id)].y * f), 0, coarse.height - 1)) * 0.5;
  const double faceWidth = std::abs(p[kLeftFaceSide].x - p[kRightFaceSide].x);
  const double left = (std::min(p[kLeftFaceSide].x, p[kRightFaceSide].x) - 0.35 * faceWidth) * f;
  const double right = (std::max(p[kLeftFaceSide].x, p[kRightFaceSide].x) + 0.35 * faceWidth) * f;
  const int top = std::clamp(cvRound(p[kForeheadTop].y * f), 0, coarse.height);
  const int bottom = std::clamp(cvRound(p[kChinTip].y * f), 0, coarse.height);
  int beside = 0;
  for (int y = top; y < bottom; ++y) {
    const uchar* m = person.ptr<uchar>(y);
    for (int x = 0; x < coarse.width; ++x)
      if (m[x] && (x < left || x > right) && cv::norm(labAt(x, y) - skin) <= kSkinLike) ++beside;
  }
  const double share = double(beside) / coarse.area() * 100;
  const bool clear = share < kSkinBesideWarn;
  return Result("another_person", clear ? Verdict::Pass : Verdict::Warn, share, "%",
                rule + (clear ? "" : " (skin beside the head: a warning only, as bare shoulders or fair hair look alike)"),
                clear ? "" : "A hand or arm may be beside the head: keep hands and arms out of the frame");
}

}  // namespace

void PeopleChecks(const CheckContext& c, std::vector<CheckResult>& out) {
  out.push_back(OtherPersonCheck(c));
  out.push_back(ChinCheck(c));
}

}  // namespace kadrio::vision
