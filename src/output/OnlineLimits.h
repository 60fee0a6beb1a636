#pragma once
// A template's limits for photos sent to an online form, kept with its other keys:
// "Pixels" (the pixel rule, imaging/PixelsRule.h) and "Max_KB" (the largest file in KiB).
// Absent or empty keys set no limit, as before these keys existed.
#include <QString>
#include <cstdint>
#include <string>

#include "imaging/PixelsRule.h"
#include "settings/IniFile.h"

namespace kadrio {

// The largest Max_KB taken: 4 GiB less one KiB, far beyond any form's limit.
inline constexpr int32_t kMaxFileKb = 4194303;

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

// "Max_KB": blank is 0 (no limit), else a whole number of KiB from 0 to kMaxFileKb.
// Throws Error naming the text and what is expected.
int32_t ParseMaxKb(const std::string& text);

// Both keys read; throws Error with the template's name for either one that cannot be read.
OnlineLimits ParseOnlineLimits(const OnlineLimitsText& text, const QString& templateName);

// The keys as stored in the template's section (empty when absent).
OnlineLimitsText ReadOnlineLimitsText(const TIniFile& ini, const QString& templateName);

// Checks both texts first (Error, nothing written), then writes each in the form it reads back
// ("600x600-1200x1200", "240"). A blank one is written only when the key is there already, so a
// template without limits keeps a section without these keys. Throws IniWriteError as the store does.
void WriteOnlineLimits(TIniFile& ini, const QString& templateName, const OnlineLimitsText& text);

}  // namespace kadrio
