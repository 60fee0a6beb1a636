#include "imaging/Composite.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imaging/bitmapstuff.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

// The wide pass reaches about a twelfth of the picture's longer side (the person's colours come
// from well inside the hair), the narrow one a cell either side.
constexpr double kWideReach = 1.0 / 12;
constexpr int kNarrowReach = 1;

// One plane of the cell grid.
using Plane = std::vector<float>;

// Sums over a square of (2 * reach + 1) cells, cut at the grid's edges; in place.
void BoxSum(Plane& plane, int gw, int gh, int reach) {
  std::vector<float> line(size_t(std::max(gw, gh)));
  for (int y = 0; y < gh; ++y) {
    float* row = plane.data() + size_t(y) * gw;
    std::copy(row, row + gw, line.begin());
    float sum = 0;
    for (int x = 0; x < std::min(reach, gw); ++x) sum += line[x];
    for (int x = 0; x < gw; ++x) {
      if (x + reach < gw) sum += line[x + reach];
      if (x - reach - 1 >= 0) sum -= line[x - reach - 1];
      row[x] = sum;
    }
  }
  for (int x = 0; x < gw; ++x) {
    for (int y = 0; y < gh; ++y) line[y] = plane[size_t(y) * gw + x];
    float sum = 0;
    for (int y = 0; y < std::min(reach, gh); ++y) sum += line[y];
    for (int y = 0; y < gh; ++y) {
      if (y + reach < gh) sum += line[y + reach];
      if (y - reach - 1 >= 0) sum -= line[y - reach - 1];
      plane[size_t(y) * gw + x] = sum;
    }
  }
}

// The matte-weighted sums of one cell grid: the person's weight and colour, the background's.
struct CellSums {
  Plane person, background;                      // sum of alpha, of 1 - alpha
  std::array<Plane, 3> personColour, backgroundColour;  // sum of alpha * C, (1 - alpha) * C
};

// The blurred colour estimates, 8 bits a channel: blue, green, red of F then of B per cell.
using Estimates = std::vector<uint8_t>;

Estimates Estimate(CellSums& sums, Plane person, Plane background, int gw, int gh, int reach) {
  BoxSum(person, gw, gh, reach);
  BoxSum(background, gw, gh, reach);
  for (Plane& p : sums.personColour) BoxSum(p, gw, gh, reach);
  for (Plane& p : sums.backgroundColour) BoxSum(p, gw, gh, reach);
  Estimates out(size_t(gw) * gh * 6);
  for (size_t i = 0; i < size_t(gw) * gh; ++i) {
    const float wp = person[i], wb = background[i];
    for (int c = 0; c < 3; ++c) {
      // Where no person is near, the background's colour stands in for it (and the other way
      // round): such a pixel has alpha 0 (or 1), so the stand-in is never seen.
      const float f = wp > 1e-3f ? sums.personColour[c][i] / wp : sums.backgroundColour[c][i] / std::max(wb, 1e-3f);
      const float b = wb > 1e-3f ? sums.backgroundColour[c][i] / wb : f;
      out[i * 6 + c] = uint8_t(std::clamp(std::lround(f), 0L, 255L));
      out[i * 6 + 3 + c] = uint8_t(std::clamp(std::lround(b), 0L, 255L));
    }
  }
  return out;
}

// Bilinear reading of the estimates at a picture row, prepared once per row.
class EstimateRows {
 public:
  EstimateRows(int width, int height, int gw, int gh) : gw_(gw), gh_(gh), height_(height), row_(size_t(gw) * 6) {
    x0_.resize(size_t(width));
    wx_.resize(size_t(width));
    for (int x = 0; x < width; ++x) {
      const double g = std::clamp((x + 0.5) / kCompositeCell - 0.5, 0.0, double(gw - 1));
      x0_[x] = int(g);
      wx_[x] = float(g - int(g));
    }
  }
  void SetRow(const Estimates& e, int y) {
    const double g = std::clamp((y + 0.5) / kCompositeCell - 0.5, 0.0, double(gh_ - 1));
    const int y0 = int(g), y1 = std::min(y0 + 1, gh_ - 1);
    const float wy = float(g - y0);
    const uint8_t* a = e.data() + size_t(y0) * gw_ * 6;
    const uint8_t* b = e.data() + size_t(y1) * gw_ * 6;
    for (size_t i = 0; i < row_.size(); ++i) row_[i] = a[i] + (b[i] - a[i]) * wy;
  }
  // F (0..2) and B (3..5) at column x, blue, green, red.
  void At(int x, float* out) const {
    const int x0 = x0_[x], x1 = std::min(x0 + 1, gw_ - 1);
    const float w = wx_[x];
    const float* a = row_.data() + size_t(x0) * 6;
    const float* b = row_.data() + size_t(x1) * 6;
    for (int i = 0; i < 6; ++i) out[i] = a[i] + (b[i] - a[i]) * w;
  }

 private:
  int gw_, gh_, height_;
  std::vector<float> row_;
  std::vector<int> x0_;
  std::vector<float> wx_;
};

// One blur-fusion step for a pixel of colour I and alpha a: F and B moved from their
// estimates so that a * F + (1 - a) * B gives the pixel back.
inline void Fuse(const float* fb, const uint8_t* pixel, float a, float* f, float* b) {
  for (int c = 0; c < 3; ++c) {
    const float residue = pixel[c] - a * fb[c] - (1 - a) * fb[3 + c];
    f[c] = std::clamp(fb[c] + a * residue, 0.0f, 255.0f);
    b[c] = std::clamp(fb[3 + c] + (1 - a) * residue, 0.0f, 255.0f);
  }
}

}  // namespace

void ComposeOnColour(QImage& picture, const AlphaMatte& matte, Rgb8 colour) {
  MakeWorking24(picture);
  const int w = picture.width(), h = picture.height();
  if (matte.width != w || matte.height != h || matte.alpha.size() != size_t(w) * h)
    throw Error("The person's matte does not match the picture");
  if (w < 1 || h < 1) return;
  const int gw = (w + kCompositeCell - 1) / kCompositeCell, gh = (h + kCompositeCell - 1) / kCompositeCell;
  const size_t cells = size_t(gw) * gh;

  // Pass 1: the picture's own colours weighted by the matte.
  CellSums sums;
  Plane person(cells, 0.0f), background(cells, 0.0f);
  for (auto* planes : {&sums.personColour, &sums.backgroundColour})
    for (Plane& p : *planes) p.assign(cells, 0.0f);
  for (int y = 0; y < h; ++y) {
    const uint8_t* px = picture.constScanLine(y);
    const uint8_t* al = matte.alpha.data() + size_t(y) * w;
    const size_t rowCells = size_t(y / kCompositeCell) * gw;
    for (int x = 0; x < w; ++x, px += 3) {
      const size_t i = rowCells + size_t(x / kCompositeCell);
      const float a = al[x] * (1.0f / 255);
      person[i] += a;
      background[i] += 1 - a;
      for (int c = 0; c < 3; ++c) {
        sums.personColour[c][i] += a * px[c];
        sums.backgroundColour[c][i] += (1 - a) * px[c];
      }
    }
  }
  const int wide = std::max(1, int(std::lround(kWideReach * std::max(gw, gh))));
  Estimates estimates = Estimate(sums, person, background, gw, gh, wide);

  // Pass 2: the fused colours of pass 1, weighted again, blurred narrowly.
  for (auto* planes : {&sums.personColour, &sums.backgroundColour})
    for (Plane& p : *planes) std::fill(p.begin(), p.end(), 0.0f);
  EstimateRows rows(w, h, gw, gh);
  float fb[6], f[3], b[3];
  for (int y = 0; y < h; ++y) {
    const uint8_t* px = picture.constScanLine(y);
    const uint8_t* al = matte.alpha.data() + size_t(y) * w;
    const size_t rowCells = size_t(y / kCompositeCell) * gw;
    rows.SetRow(estimates, y);
    for (int x = 0; x < w; ++x, px += 3) {
      const size_t i = rowCells + size_t(x / kCompositeCell);
      if (al[x] == 0 || al[x] == 255) {
        auto& to = al[x] ? sums.personColour : sums.backgroundColour;
        for (int c = 0; c < 3; ++c) to[c][i] += px[c];
        continue;
      }
      const float a = al[x] * (1.0f / 255);
      rows.At(x, fb);
      Fuse(fb, px, a, f, b);
      for (int c = 0; c < 3; ++c) {
        sums.personColour[c][i] += a * f[c];
        sums.backgroundColour[c][i] += (1 - a) * b[c];
      }
    }
  }
  estimates = Estimate(sums, std::move(person), std::move(background), gw, gh, kNarrowReach);

  // The composite: the person's fused colour over the new one.
  const float target[3] = {float(colour.b), float(colour.g), float(colour.r)};
  for (int y = 0; y < h; ++y) {
    uint8_t* px = picture.scanLine(y);
    const uint8_t* al = matte.alpha.data() + size_t(y) * w;
    rows.SetRow(estimates, y);
    for (int x = 0; x < w; ++x, px += 3) {
      if (al[x] == 255) continue;
      if (al[x] == 0) {
        px[0] = colour.b, px[1] = colour.g, px[2] = colour.r;
        continue;
      }
      const float a = al[x] * (1.0f / 255);
      rows.At(x, fb);
      Fuse(fb, px, a, f, b);
      for (int c = 0; c < 3; ++c) px[c] = uint8_t(std::lround(a * f[c] + (1 - a) * target[c]));
    }
  }
}

}  // namespace kadrio
