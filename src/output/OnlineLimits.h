#pragma once
// A template's limits for photos sent to an online form, kept with its other keys:
// "Pixels" (the pixel rule, imaging/PixelsRule.h) and "Max_KB" (the largest file in kB).
// Online forms say "KB" and may mean 1000 or 1024 bytes: a kB here is 1000 bytes, so a file
// within the limit passes under either reading.
// Absent or empty keys set no limit, as before these keys existed.
#include <QString>
#include <cstdint>
#include <string>

#include "imaging/PixelsRule.h"
#include "settings/IniFile.h"

namespace kadrio {

// The largest Max_KB taken, far beyond any form's limit.
inline constexpr int32_t kMaxFileKb = 4194303;
inline constexpr int64_t kBytesPerKb = 1000;

// The largest file `maxKb` allows, in bytes.
inline constexpr int64_t MaxKbBytes(int32_t maxKb) { return int64_t(maxKb) * kBytesPerKb; }

// `bytes` in kB to one decimal ("59.2"): rounded down, or up with `roundUp`, so that a size
// stated against a limit is never on the wrong side of it.
QString KbText(int64_t bytes, bool roundUp = false);

struct OnlineLimits {
  PixelsRule pixels;
  int32_t maxKb = 0;  // 0: no limit
  friend bool operator==(const OnlineLimits&, const OnlineLimits&) = default;
};

// The template's two keys as typed or stored, before they are read.
struct OnlineLimitsText {
  QString pixels;
  QString maxKb;
};

// "Max_KB": blank is 0 (no limit), else an integer as every integer key reads it (decimal, or
// hexadecimal after "$" or "0x") from 0 to kMaxFileKb. Throws Error naming the text and what
// is expected.
int32_t ParseMaxKb(const std::string& text);

// Both keys read; throws Error with the template's name for either one that cannot be read.
OnlineLimits ParseOnlineLimits(const OnlineLimitsText& text, const QString& templateName);

// Both keys as read from the Settings file for a photo: an unreadable Max_KB reads as its
// default, no limit, as other integer keys do, and `notice` (when given) then says so. An
// unreadable Pixels is refused as ParseOnlineLimits refuses it.
OnlineLimits ReadOnlineLimits(const OnlineLimitsText& text, const QString& templateName, QString* notice);

// The keys as stored in the template's section (empty when absent).
OnlineLimitsText ReadOnlineLimitsText(const TIniFile& ini, const QString& templateName);

// Checks both texts first (Error, nothing written), then writes each in the form it reads back
// ("600x600-1200x1200", "240"). A blank one is written only when the key is there already, so a
// template without limits keeps a section without these keys. Throws IniWriteError as the store does.
void WriteOnlineLimits(TIniFile& ini, const QString& templateName, const OnlineLimitsText& text);

}  // namespace kadrio
