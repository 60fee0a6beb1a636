#pragma once
// The photo check: a finished photo (its pixels and print density) against a document's rules.
// Finds the face in the photo itself, so a photo made elsewhere is checked the same way.
// Pure: no widget, no file; safe to call from any thread.
#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/PixelsRule.h"

namespace kadrio::vision {

enum class Verdict { Pass, Warn, Fail, NotChecked };

// "pass", "warn", "fail", "not checked".
const char* VerdictWord(Verdict verdict);

struct CheckResult {
  std::string id;                // "faces", "head_height", ... (the command line's JSON uses them)
  Verdict verdict = Verdict::NotChecked;
  std::optional<double> value;   // the measured value, in `unit`; none when not measured
  std::string unit;              // "mm", "°", "%", "px", "ΔE", ... ("" for a count or a ratio)
  std::string requirement;       // what the rule asks, e.g. "29–34 mm"
  std::string advice;            // one line a person can act on; for NotChecked, the reason
};

// A document's background rule: the colour its note names, or any light plain colour.
enum class Background { General, White, OffWhite, LightGrey, Cream, LightBlue, Any };

// "white", "off-white", "light grey", "cream", "light blue", "any"; "" for General.
// ParseBackground reads those (case and blanks ignored) and nothing for anything else.
const char* BackgroundName(Background background);
std::optional<Background> ParseBackground(const std::string& text);
// A list of colours separated by commas ("cream,light grey"), each as ParseBackground reads it.
std::optional<std::vector<Background>> ParseBackgrounds(const std::string& text);

// The template's rules the check uses. Absent Background and Eye_Line keys give ICAO's general
// rules: a plain light background, the eye line at 50–70 % of the height (a warning only).
struct PhotoRules {
  double widthMm = 35;
  double heightMm = 45;
  double headMinMm = 32;
  double headMaxMm = 36;
  Background background = Background::General;
  std::vector<Background> backgrounds; // when the document accepts several colours: any of them
                                       // passes (empty: `background` alone)
  std::optional<double> eyeLineMinMm;  // eye line above the bottom edge, when the document
  std::optional<double> eyeLineMaxMm;  // states it (both or neither)
  PixelsRule pixels;                   // Pixels (none: no rule)
  int32_t maxKb = 0;                   // Max_KB (0: no limit)
  // The document's own rules on the person; false and empty give ICAO's general rules:
  // glasses without glare or tint, a neutral expression, no head cover but a religious one.
  bool glassesForbidden = false;       // Glasses=forbidden: glasses fail when seen
  bool smileAllowed = false;           // Expression=smile: a natural smile passes mouth_closed
  bool headCoverForbidden = false;     // Head_Cover=forbidden: not even a religious one
  bool backgroundEditRefused = false;  // Background_Edit=refused: a replaced background is refused
  std::string source;                  // Rules_Source: where the rules come from ("": ICAO's general rules)
  double enlargement = 1;              // how much the cut was enlarged to make the photo, when the
                                       // one who made it knows (1: not enlarged, or not known)
};

// What is known of the photo's file, for the file checks; a capture not yet saved has none.
struct PhotoFile {
  int64_t bytes = -1;     // the file's size; below 0 when unknown
  bool decoded = true;    // false: the file does not decode to a whole picture
};

struct PhotoReport {
  std::vector<CheckResult> checks;  // in the order of CheckIds()
  Verdict verdict = Verdict::Pass;  // the worst of the checks (NotChecked counts as Pass)
  int warnings = 0;
  int failures = 0;
};

// Every check's id, in the order the report lists them.
const std::vector<std::string>& CheckIds();

// The name a person reads for a check id ("Head height", "Frame inside the photo"); the id
// itself for one it does not know.
std::string CheckName(const std::string& id);

// The head is far smaller than the template's Min: the photo was not cut to the frame yet.
bool LooksUncut(const PhotoReport& report, const PhotoRules& rules);

// Runs every check. `dpi` is the photo's print density (0 or less: unknown, the density and
// the millimetre checks are then not checked). `file` adds the file checks' facts. When
// `cancel` becomes true, returns as soon as it can (the report is then incomplete).
// Makes the colour conversion's table once, before several threads check photos. The check
// converts to CIELAB itself: OpenCV's conversion builds large tables on first use (more time
// than the rest of a check), and workers converting at the same moment each built a set.
void PrepareColourTables();

PhotoReport CheckPhoto(const QImage& photo, double dpi, const PhotoRules& rules,
                       const std::optional<PhotoFile>& file = std::nullopt,
                       const std::atomic<bool>* cancel = nullptr);

// Runs the face networks and the pixel work on the calling thread alone from now on, for a
// process that checks one photo and ends (`kadrio-cli check`): OpenCV's idle threads wait busily
// between the networks' short passes and cost more processor time than they save on a finished
// photo. One thread sums the networks' outputs in another order than two or more do, so such a
// report may differ from the window's in the last digits; it is the same on any processors,
// as it always runs on one.
void RunOnCallingThread();

// "Photo check: 2 warnings, 1 failure", "Photo check: all 21 checks passed", ...
QString SummaryLine(const PhotoReport& report);

}  // namespace kadrio::vision
