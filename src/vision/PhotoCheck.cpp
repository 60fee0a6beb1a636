/*
 * Judges a finished photo against a set of rules and gathers the outcome as one list with a fixed
 * order. CheckPhoto has the picture analysed once, shares that analysis with the checks through a
 * CheckContext, and lets them append to a working list in whatever order they run. It then
 * rebuilds the list in the order of CheckIds, fills the gaps and derives the overall verdict from
 * the counts. The small helpers for wording, thresholds and results keep the entries uniform, and
 * SummaryLine turns the finished report into one line for display.
 */
#include "vision/PhotoCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "vision/PhotoCheckParts.h"

namespace kadrio::vision {

// The switch has no default, so a compiler can warn when a new verdict is left out. NotChecked,
// like a value outside the enum, falls through to the last return.
const char* VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass: return "pass";
    case Verdict::Warn: return "warn";
    case Verdict::Fail: return "fail";
    case Verdict::NotChecked: break;
  }
  return "not checked";
}

// ParseBackground reads each name given here back to the same value. General is the exception: its
// name is empty, and the parser refuses empty text.
const char* BackgroundName(Background background) {
  switch (background) {
    case Background::White: return "white";
    case Background::OffWhite: return "off-white";
    case Background::LightGrey: return "light grey";
    case Background::Cream: return "cream";
    case Background::LightBlue: return "light blue";
    case Background::Any: return "any";
    case Background::General: break;
  }
  return "";
}

// Case, white space, hyphens and underscores are dropped before the lookup, so "Off-White", "off
// white" and "OFF_WHITE" all become "offwhite". Keys in the table must therefore be lower case
// without separators, or they can never match.
std::optional<Background> ParseBackground(const std::string& text) {
  std::string key;
  for (char ch : text)
    if (!std::isspace(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_')
      key += char(std::tolower(static_cast<unsigned char>(ch)));
  static const std::map<std::string, Background> names = {
      {"white", Background::White},         {"offwhite", Background::OffWhite},
      {"lightgrey", Background::LightGrey}, {"lightgray", Background::LightGrey},
      {"cream", Background::Cream},         {"lightblue", Background::LightBlue},
      {"any", Background::Any}};
  const auto found = names.find(key);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

// One unknown name refuses the whole list, so a caller never gets part of it. Order and duplicates
// are kept as written.
std::optional<std::vector<Background>> ParseBackgrounds(const std::string& text) {
  std::vector<Background> list;
  size_t start = 0;
  // The test is <= so that an empty piece at the end is still looked at: "white," has 6
  // characters, the second round starts at 6, reads "" and refuses the text. Empty text is refused
  // the same way. Without a trailing comma the last round sets start to size + 1, which ends the
  // loop.
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::optional<Background> one = ParseBackground(text.substr(start, comma - start));
    if (!one) return std::nullopt;
    list.push_back(*one);
    start = comma + 1;
  }
  return list;
}

// These ids set both the order and the contents of a report: CheckPhoto copies only results whose
// id stands here, so a new check must be added to this list to show up.
const std::vector<std::string>& CheckIds() {
  static const std::vector<std::string> ids = {
      "faces",           "another_person",    "head_height",   "chin_visible", "frame_inside",
      "eye_line",        "centring",          "roll",          "yaw",          "pitch",
      "eyes_open",       "mouth_closed",      "glasses",       "red_eye",      "hair_over_eyes",
      "head_cover",      "eye_distance",      "background_plain", "background_colour",
      "background_shadow", "face_light",      "exposure",      "dynamic_range", "sharpness",
      "colour_cast",     "pixels",            "file_size",     "density"};
  return ids;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  // snprintf cuts a text longer than the buffer instead of writing past it.
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

CheckResult Result(const char* id, Verdict verdict, std::optional<double> value, std::string unit,
                   std::string requirement, std::string advice) {
  return CheckResult{id, verdict, value, std::move(unit), std::move(requirement), std::move(advice)};
}

// The reason travels in the advice field; value, unit and requirement stay empty.
CheckResult NotChecked(const char* id, std::string reason) {
  return Result(id, Verdict::NotChecked, std::nullopt, "", "", std::move(reason));
}

// Both limits are inclusive, and warn must not be below pass or the middle verdict cannot occur.
// With pass 0.2 and warn 0.4, a value of 0.4 warns and 0.41 fails. A NaN fails, since both
// comparisons are false.
Verdict AtMost(double value, double pass, double warn) {
  return value <= pass ? Verdict::Pass : value <= warn ? Verdict::Warn : Verdict::Fail;
}

// The mirror of AtMost: here warn must not lie above pass. A NaN fails here too.
Verdict AtLeast(double value, double pass, double warn) {
  return value >= pass ? Verdict::Pass : value >= warn ? Verdict::Warn : Verdict::Fail;
}

namespace {

constexpr double kMmPerInch = 25.4;
// The printed width may differ from the template's Width by this much either way; the small
// epsilon keeps a photo printing exactly 0.5 mm off inside, whichever way it is off.
constexpr double kPrintToleranceMm = 0.5;
constexpr double kPrintEpsilonMm = 1e-6;

CheckResult FacesCheck(const FaceAnalysis& a) {
  if (a.faces.empty())
    return Result("faces", Verdict::Fail, 0, "faces", "exactly one face",
                  "No face was found: photograph the face from the front, filling the frame");
  if (a.faces.size() == 1)
    return Result("faces", Verdict::Pass, 1, "face", "exactly one face", "");
  // Only the first two entries are compared, so the verdict depends on the list's order, while the
  // reported value counts every face. The floor on the divisor avoids dividing by zero when the
  // first area is 0.
  const double ratio = a.faces[1].area() / std::max(1e-9, a.faces[0].area());
  const bool large = ratio >= limits::kSecondFaceFail;
  return Result("faces", large ? Verdict::Fail : Verdict::Warn, double(a.faces.size()), "faces",
                "exactly one face (a second of " + Fixed(ratio * 100, 0) + " % of the first's area)",
                large ? "Only the one person may be in the photo"
                      : "Another, smaller face is in the photo: use a plain background with nothing on it");
}

// Rows or columns at the edges of one flat colour that is pure white: where the frame ran past
// the photo's edge, the capture is filled white. A plain white wall is never that flat on a
// whole row, unless it is clipped, and then the rows within are clipped too.
int BlankBand(const cv::Mat& rgb) {
  // Reads cols * 3 bytes and not the row's full step, which may include padding.
  const auto rowBlank = [&](int y) {
    const uchar* p = rgb.ptr<uchar>(y);
    for (int i = 0; i < rgb.cols * 3; ++i)
      if (p[i] != 255) return false;
    return true;
  };
  const auto colBlank = [&](int x) {
    for (int y = 0; y < rgb.rows; ++y) {
      const uchar* p = rgb.ptr<uchar>(y) + 3 * x;
      if (p[0] != 255 || p[1] != 255 || p[2] != 255) return false;
    }
    return true;
  };
  // The four sides are measured separately and the widest band wins; they are not added up. A
  // picture that is white throughout gives its longer side.
  int widest = 0;
  const auto measure = [&](int n, auto blank, bool fromEnd) {
    int k = 0;
    while (k < n && blank(fromEnd ? n - 1 - k : k)) ++k;
    widest = std::max(widest, k);
  };
  measure(rgb.rows, rowBlank, false);
  measure(rgb.rows, rowBlank, true);
  measure(rgb.cols, colBlank, false);
  measure(rgb.cols, colBlank, true);
  return widest;
}

CheckResult FrameInsideCheck(const CheckContext& c) {
  const int band = BlankBand(c.analysis.work.rgb);
  // A single white line at an edge is tolerated. The corner search runs only when there is no real
  // band, so a band along a whole side is not also reported as a turned cut, and the advice fits
  // the cause.
  const int wedge = band <= 1 ? BlankWedge(c.analysis.work.rgb) : 0;
  const double px = c.Px(std::max(band, wedge));
  const std::string requirement = "no blank band or corner at the edges";
  if (band <= 1 && !wedge) return Result("frame_inside", Verdict::Pass, px, "px", requirement, "");
  if (wedge)
    return Result("frame_inside", Verdict::Fail, px, "px", requirement + " (a blank corner " + Fixed(px, 0) + " px long)",
                  "The turned cut ran past the photo's edge: turn off Straighten, or use a photo with more room around the head");
  return Result("frame_inside", Verdict::Fail, px, "px", requirement,
                "The frame ran past the photo's edge: use a photo with more room around the head");
}

CheckResult PixelsCheck(const CheckContext& c) {
  const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
  if (c.rules.pixels.kind == PixelsRule::Kind::None)
    return NotChecked("pixels", "The template has no Pixels rule (" + size + " px)");
  const bool ok = MeetsPixelsRule(c.rules.pixels, c.width, c.height);
  // The cast comes before the multiplication, so the pixel count is worked out in double and
  // cannot overflow an int.
  return Result("pixels", ok ? Verdict::Pass : Verdict::Fail, double(c.width) * c.height, "px",
                "Pixels " + PixelsRuleText(c.rules.pixels) + " (the photo is " + size + ")",
                ok ? "" : "Make the photo again with this template so its size follows the Pixels rule");
}

CheckResult FileSizeCheck(const CheckContext& c, const std::optional<PhotoFile>& file) {
  if (!file || file->bytes < 0) return NotChecked("file_size", "Not saved as a file yet");
  // Online forms say "KB" and may mean 1000 bytes: the limit is read so that it holds either way.
  const double kb = double(file->bytes) / 1000;
  // Without a limit there is nothing to judge, but the size is still reported as the value.
  if (c.rules.maxKb <= 0)
    return Result("file_size", Verdict::NotChecked, kb, "kB", "",
                  "The template has no Max_KB limit");
  // With a limit of 100 the file may hold 100000 bytes, which is also below 100 x 1024 = 102400.
  // The limit is widened to 64 bits before it is multiplied.
  const bool ok = file->bytes <= int64_t(c.rules.maxKb) * 1000;
  return Result("file_size", ok ? Verdict::Pass : Verdict::Fail, kb, "kB",
                "at most " + std::to_string(c.rules.maxKb) + " kB (Max_KB)",
                ok ? "" : "Save with a lower JPEG quality, or with the template's Max_KB");
}

CheckResult DensityCheck(const CheckContext& c) {
  // Written as a negation so that a NaN density is caught along with zero and negative ones,
  // before the division below.
  if (!(c.dpi > 0))
    return Result("density", Verdict::Fail, std::nullopt, "mm",
                  Fixed(c.rules.widthMm, 1) + " ± 0.5 mm wide in print",
                  "The file does not say how large it prints: save it with Kadrio, which writes the density");
  // For example, 413 pixels at 300 dpi print 413 / 300 * 25.4 = 34.97 mm, which is 0.03 mm off a
  // 35 mm template and passes.
  const double printedMm = c.width / c.dpi * kMmPerInch;
  const double off = std::abs(printedMm - c.rules.widthMm);
  const bool ok = off <= kPrintToleranceMm + kPrintEpsilonMm;
  return Result("density", ok ? Verdict::Pass : Verdict::Fail, printedMm, "mm",
                Fixed(c.rules.widthMm, 1) + " ± 0.5 mm wide in print (" + Fixed(c.dpi, c.dpi == std::floor(c.dpi) ? 0 : 2) +
                    " dpi; off by " + Fixed(off, 2) + " mm)",
                ok ? "" : "Save again so the density prints the photo at the template's Width");
}

}  // namespace

// A report without checks means the run did not finish: the analysis gave nothing, or `cancel` was
// set between two groups of checks. SummaryLine words that as not run.
PhotoReport CheckPhoto(const QImage& photo, double dpi, const PhotoRules& rules,
                       const std::optional<PhotoFile>& file, const std::atomic<bool>* cancel) {
  PhotoReport report;
  std::vector<CheckResult> found;
  const std::optional<FaceAnalysis> analysis = AnalyseFaces(photo, cancel);
  if (!analysis) return report;
  const CheckContext c{*analysis, rules, photo.width(), photo.height(), dpi};

  // A file that does not decode takes the place of the pixel rule under the same id, so the report
  // still has one "pixels" entry.
  if (file && !file->decoded) {
    found.push_back(Result("pixels", Verdict::Fail, std::nullopt, "px", "a file that decodes whole",
                           "The file does not decode: save the photo again"));
  } else if (!photo.isNull()) {
    found.push_back(PixelsCheck(c));
  }
  // These checks need no face, so they run before the models and the mesh are asked about.
  found.push_back(FileSizeCheck(c, file));
  found.push_back(DensityCheck(c));
  if (!photo.isNull() && !analysis->work.rgb.empty()) found.push_back(FrameInsideCheck(c));

  if (analysis->modelsMissing) {
    found.push_back(NotChecked("faces", "The face models could not be loaded"));
  } else {
    found.push_back(FacesCheck(*analysis));
    if (analysis->mesh) {
      FaceChecks(c, found);
      // Results reach the report only at the end, so returning here drops the partial list and
      // leaves no half-filled report.
      if (cancel && cancel->load()) return report;
      LightChecks(c, found);
      if (cancel && cancel->load()) return report;
      WearChecks(c, found);
      PeopleChecks(c, found);
      // Runs last because it is handed the list the other checks have filled.
      ApplyDocumentRules(c, found);
    }
  }

  // In the order of CheckIds; what could not be measured says why.
  const std::string noFace = analysis->modelsMissing ? "The face models could not be loaded"
                                                     : "No face was found";
  for (const std::string& id : CheckIds()) {
    // The first result with an id wins; a later one with the same id would be dropped.
    const auto it = std::find_if(found.begin(), found.end(), [&](const CheckResult& r) { return r.id == id; });
    report.checks.push_back(it != found.end() ? *it : NotChecked(id.c_str(), noFace));
  }
  for (const CheckResult& r : report.checks) {
    if (r.verdict == Verdict::Warn) ++report.warnings;
    if (r.verdict == Verdict::Fail) ++report.failures;
  }
  // One failure outweighs any number of warnings. NotChecked entries add to neither count and so
  // do not lower the verdict.
  report.verdict = report.failures ? Verdict::Fail : report.warnings ? Verdict::Warn : Verdict::Pass;
  return report;
}

QString SummaryLine(const PhotoReport& report) {
  if (report.checks.empty()) return QStringLiteral("Photo check: not run");
  int checked = 0;
  // Only rules that were really judged are counted: with 5 of the 28 ids not checked and no
  // problems, the line says that all 23 passed.
  for (const CheckResult& r : report.checks)
    if (r.verdict != Verdict::NotChecked) ++checked;
  if (!report.warnings && !report.failures)
    return QStringLiteral("Photo check: all %1 rules checked passed").arg(checked);
  // Warnings come before failures and a zero count is left out, as in "1 warning, 2 failures".
  QStringList parts;
  if (report.warnings)
    parts << (report.warnings == 1 ? QStringLiteral("1 warning") : QStringLiteral("%1 warnings").arg(report.warnings));
  if (report.failures)
    parts << (report.failures == 1 ? QStringLiteral("1 failure") : QStringLiteral("%1 failures").arg(report.failures));
  return QStringLiteral("Photo check: ") + parts.join(QStringLiteral(", "));
}

}  // namespace kadrio::vision
