#pragma once
// The check a Settings window runs before anything is written: every integer within its key's
// range (the JPEG quality from 1 to 100), the paper size one that ParsePaperSize takes (or empty).
#include "settings/Settings.h"

namespace kadrio {

// Throws kadrio::Error naming the first value that cannot be stored; returns when all can.
void CheckDataSettings(const DataSettings& settings);

}  // namespace kadrio
