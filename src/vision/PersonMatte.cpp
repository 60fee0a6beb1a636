#include "vision/PersonMatte.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/bitmapstuff.h"
#include "platform/errors.h"
#include "vision/FaceModels.h"

namespace kadrio::vision {
namespace {

constexpr int kMaskInput = 256;
// The guided filter runs on a grid of kCell x kCell pixels (the fast guided filter): its
// coefficients are smooth, so they are computed there and only applied at every pixel. Cells of
// 4 pixels held 1.7 x the cut's 24-bit size in the filter's planes; with 8 the whole step stays
// within 1.3 x, and the outputs on busy scenes came out no worse (README, "Plain background").
constexpr int kCell = 8;
// The filter's reach, in fractions of the cut's longer side (about 11 pixels at 300 dpi on
// 35 x 45 mm), and its regularisation (colours 0..1): small enough to follow single strands.
constexpr double kReach = 1.0 / 48;
constexpr float kEpsilon = 2e-3f;
// The mask is kept only within one cell of where it is sure (kSure): a patch the network is
// half sure of (a red plate, a lamp beside the head) away from the person is background.
constexpr float kSure = 0.97f;
// The refined alpha is stretched so that what is nearly sure becomes sure: a pixel below kLow is
// background, one above kHigh the person.
constexpr float kLow = 0.08f, kHigh = 0.92f;

// The cut as 24-bit BGR, read in place when it already is.
cv::Mat BgrOf(const QImage& cut, QImage& holder) {
  const QImage* source = &cut;
  if (cut.format() != kWorkingFormat) {
    holder = cut.convertToFormat(kWorkingFormat);
    source = &holder;
  }
  return cv::Mat(source->height(), source->width(), CV_8UC3, const_cast<uchar*>(source->constBits()),
                 size_t(source->bytesPerLine()));
}

// The network's input: the square around the cut (its edge pixels repeated) shrunk to
// kMaskInput a side, as the network's planes of RGB 0..1. The shrink is done before the square
// is padded, so no copy of the cut's size is made; the planes are kept with the networks and
// filled anew each time.
void FillInput(const cv::Mat& bgr, cv::Mat& blob) {
  const double side = std::max(bgr.cols, bgr.rows), scale = kMaskInput / side;
  cv::Mat small;
  cv::resize(bgr, small,
             cv::Size(std::clamp(int(std::lround(bgr.cols * scale)), 1, kMaskInput),
                      std::clamp(int(std::lround(bgr.rows * scale)), 1, kMaskInput)),
             0, 0, cv::INTER_AREA);
  const int dims[] = {1, 3, kMaskInput, kMaskInput};
  if (blob.empty()) blob.create(4, dims, CV_32F);
  const int offX = (kMaskInput - small.cols) / 2, offY = (kMaskInput - small.rows) / 2;
  float* planes[3] = {blob.ptr<float>(0, 0), blob.ptr<float>(0, 1), blob.ptr<float>(0, 2)};
  for (int v = 0; v < kMaskInput; ++v) {
    const uint8_t* row = small.ptr<uint8_t>(std::clamp(v - offY, 0, small.rows - 1));
    for (int u = 0; u < kMaskInput; ++u) {
      const uint8_t* px = row + 3 * std::clamp(u - offX, 0, small.cols - 1);
      const size_t at = size_t(v) * kMaskInput + u;
      planes[0][at] = px[2] * (1.0f / 255);  // red
      planes[1][at] = px[1] * (1.0f / 255);
      planes[2][at] = px[0] * (1.0f / 255);
    }
  }
}

// The network's mask over that square, kMaskInput a side, float 0..1 (the network's own output,
// valid while the lock is held); empty when the pass fails.
cv::Mat SquareMask(const cv::Mat& bgr, cv::dnn::Net& segmentation, cv::Mat& blob) {
  FillInput(bgr, blob);
  segmentation.setInput(blob);
  const cv::Mat out = segmentation.forward();
  if (out.total() != size_t(kMaskInput) * kMaskInput || out.type() != CV_32F) return {};
  return cv::Mat(kMaskInput, kMaskInput, CV_32F, const_cast<float*>(out.ptr<float>()));
}

// The mask read at the centre of every grid cell, 0 outside the photo's part.
cv::Mat MaskOnGrid(const cv::Mat& square, cv::Size cut, cv::Size grid, const QRect& photoPart) {
  const double side = std::max(cut.width, cut.height);
  const double step = side / kMaskInput;
  const double x0 = cut.width / 2.0 - side / 2, y0 = cut.height / 2.0 - side / 2;
  cv::Mat p(grid, CV_32F);
  for (int j = 0; j < grid.height; ++j) {
    const double y = (j + 0.5) * cut.height / grid.height;
    const double v = std::clamp((y - y0) / step - 0.5, 0.0, kMaskInput - 1.0);
    const int v0 = int(v), v1 = std::min(v0 + 1, kMaskInput - 1);
    const float fv = float(v - v0);
    float* row = p.ptr<float>(j);
    for (int i = 0; i < grid.width; ++i) {
      const double x = (i + 0.5) * cut.width / grid.width;
      if (!photoPart.contains(int(x), int(y))) {
        row[i] = 0;
        continue;
      }
      const double u = std::clamp((x - x0) / step - 0.5, 0.0, kMaskInput - 1.0);
      const int u0 = int(u), u1 = std::min(u0 + 1, kMaskInput - 1);
      const float fu = float(u - u0);
      const float top = square.at<float>(v0, u0) + (square.at<float>(v0, u1) - square.at<float>(v0, u0)) * fu;
      const float bottom = square.at<float>(v1, u0) + (square.at<float>(v1, u1) - square.at<float>(v1, u0)) * fu;
      row[i] = top + (bottom - top) * fv;
    }
  }
  return p;
}

// The guided filter's coefficients on the grid, blurred once more as the filter does before
// they are applied: four planes a_blue, a_green, a_red, b, so alpha = a . I + b.
std::array<cv::Mat, 4> GuidedCoefficients(const cv::Mat& guide, const cv::Mat& p, int reach) {
  const cv::Size box(2 * reach + 1, 2 * reach + 1);
  const auto mean = [&](const cv::Mat& m) {
    cv::Mat out;
    cv::boxFilter(m, out, CV_32F, box, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
    return out;
  };
  std::array<cv::Mat, 3> I;
  cv::split(guide, I.data());
  std::array<cv::Mat, 3> meanI, meanIp;
  const cv::Mat meanP = mean(p);
  for (int c = 0; c < 3; ++c) {
    meanI[c] = mean(I[c]);
    meanIp[c] = mean(I[c].mul(p));
  }
  // The guide's covariance, upper triangle: bb bg br gg gr rr.
  std::array<cv::Mat, 6> var;
  int k = 0;
  for (int c = 0; c < 3; ++c)
    for (int d = c; d < 3; ++d, ++k) var[k] = mean(I[c].mul(I[d])) - meanI[c].mul(meanI[d]);
  std::array<cv::Mat, 4> coeff;
  for (cv::Mat& m : coeff) m.create(p.size(), CV_32F);
  for (int y = 0; y < p.rows; ++y)
    for (int x = 0; x < p.cols; ++x) {
      const float mp = meanP.at<float>(y, x);
      cv::Vec3f cov;
      for (int c = 0; c < 3; ++c) cov[c] = meanIp[c].at<float>(y, x) - meanI[c].at<float>(y, x) * mp;
      const float a11 = var[0].at<float>(y, x) + kEpsilon, a12 = var[1].at<float>(y, x), a13 = var[2].at<float>(y, x);
      const float a22 = var[3].at<float>(y, x) + kEpsilon, a23 = var[4].at<float>(y, x);
      const float a33 = var[5].at<float>(y, x) + kEpsilon;
      // The inverse of the symmetric 3 x 3 matrix by its cofactors.
      const float c11 = a22 * a33 - a23 * a23, c12 = a13 * a23 - a12 * a33, c13 = a12 * a23 - a13 * a22;
      const float c22 = a11 * a33 - a13 * a13, c23 = a12 * a13 - a11 * a23, c33 = a11 * a22 - a12 * a12;
      const float det = a11 * c11 + a12 * c12 + a13 * c13;
      const float inv = det != 0 ? 1 / det : 0;
      const float a0 = (c11 * cov[0] + c12 * cov[1] + c13 * cov[2]) * inv;
      const float a1 = (c12 * cov[0] + c22 * cov[1] + c23 * cov[2]) * inv;
      const float a2 = (c13 * cov[0] + c23 * cov[1] + c33 * cov[2]) * inv;
      coeff[0].at<float>(y, x) = a0;
      coeff[1].at<float>(y, x) = a1;
      coeff[2].at<float>(y, x) = a2;
      coeff[3].at<float>(y, x) =
          mp - a0 * meanI[0].at<float>(y, x) - a1 * meanI[1].at<float>(y, x) - a2 * meanI[2].at<float>(y, x);
    }
  for (cv::Mat& m : coeff) m = mean(m);
  return coeff;
}

// alpha = a . I + b at every pixel, the coefficients read bilinearly from the grid, stretched
// between kLow and kHigh, and 0 outside the photo's part.
AlphaMatte ApplyCoefficients(const cv::Mat& bgr, const std::array<cv::Mat, 4>& coeff, const QRect& photoPart) {
  const int w = bgr.cols, h = bgr.rows, gw = coeff[0].cols, gh = coeff[0].rows;
  AlphaMatte matte{w, h, std::vector<uint8_t>(size_t(w) * h, 0)};
  std::vector<int> x0(static_cast<size_t>(w));
  std::vector<float> wx(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    const double g = std::clamp((x + 0.5) * gw / w - 0.5, 0.0, double(gw - 1));
    x0[x] = int(g);
    wx[x] = float(g - int(g));
  }
  std::vector<float> row(size_t(gw) * 4);
  const float scale = 1.0f / 255, stretch = 255.0f / (kHigh - kLow);
  const int left = std::max(photoPart.left(), 0), right = std::min(photoPart.right() + 1, w);
  for (int y = std::max(photoPart.top(), 0); y < std::min(photoPart.bottom() + 1, h); ++y) {
    const double g = std::clamp((y + 0.5) * gh / h - 0.5, 0.0, double(gh - 1));
    const int y0 = int(g), y1 = std::min(y0 + 1, gh - 1);
    const float wy = float(g - y0);
    for (int c = 0; c < 4; ++c) {
      const float* a = coeff[c].ptr<float>(y0);
      const float* b = coeff[c].ptr<float>(y1);
      for (int i = 0; i < gw; ++i) row[size_t(i) * 4 + c] = a[i] + (b[i] - a[i]) * wy;
    }
    const uint8_t* px = bgr.ptr<uint8_t>(y);
    uint8_t* out = matte.alpha.data() + size_t(y) * w;
    for (int x = left; x < right; ++x) {
      const float* a = row.data() + size_t(x0[x]) * 4;
      const float* b = row.data() + size_t(std::min(x0[x] + 1, gw - 1)) * 4;
      const float t = wx[x];
      const uint8_t* q = px + size_t(x) * 3;
      float alpha = 0;
      for (int c = 0; c < 3; ++c) alpha += (a[c] + (b[c] - a[c]) * t) * (q[c] * scale);
      alpha += a[3] + (b[3] - a[3]) * t;
      out[x] = uint8_t(std::lround(std::clamp((alpha - kLow) * stretch, 0.0f, 255.0f)));
    }
  }
  return matte;
}

}  // namespace

std::optional<AlphaMatte> MattePerson(const QImage& cut, const std::optional<QRect>& photoPart) {
  if (cut.isNull() || cut.width() < 1 || cut.height() < 1) return std::nullopt;
  FaceModels* models = SharedFaceModels();
  if (!models) return std::nullopt;
  QImage holder;
  const cv::Mat bgr = BgrOf(cut, holder);
  const QRect part = photoPart.value_or(QRect(0, 0, cut.width(), cut.height())) & QRect(0, 0, cut.width(), cut.height());
  const cv::Size grid((bgr.cols + kCell - 1) / kCell, (bgr.rows + kCell - 1) / kCell);
  cv::Mat p;
  {
    std::lock_guard lock(models->mutex);
    const cv::Mat square = SquareMask(bgr, models->segmentation, models->segmentationInput);
    if (square.empty()) return std::nullopt;
    p = MaskOnGrid(square, bgr.size(), grid, part);
  }
  cv::Mat nearSure = p >= kSure;
  cv::dilate(nearSure, nearSure, cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));
  p.setTo(0, ~nearSure);
  cv::Mat guide;
  cv::resize(bgr, guide, grid, 0, 0, cv::INTER_AREA);
  guide.convertTo(guide, CV_32FC3, 1.0 / 255);
  const int reach = std::max(1, int(std::lround(kReach * std::max(bgr.cols, bgr.rows) / kCell)));
  return ApplyCoefficients(bgr, GuidedCoefficients(guide, p, reach), part);
}

void PlainBackground(QImage& cut, Rgb8 colour, const std::optional<QRect>& photoPart) {
  const std::optional<AlphaMatte> matte = MattePerson(cut, photoPart);
  if (!matte) throw Error("The background cannot be replaced: the person finder could not be loaded");
  ComposeOnColour(cut, *matte, colour);
}

}  // namespace kadrio::vision
