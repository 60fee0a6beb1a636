#pragma once
// How many photos a batch makes at once: --jobs, or the processors allowed when not given, and
// never more than the processors allowed (the pools of threads are shared by the jobs, so more
// photos at once only add memory) nor than the memory free holds, each photo being made holding
// its decoded photo, its cut and its sheet at their largest.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/BatchInputs.h"
#include "photo/TemplateSettings.h"

namespace kadrio::cli {

// The number of photos made at once, and why it is below what was asked ("" when it is not).
struct JobsChoice {
  int32_t jobs = 1;
  std::string notice;
};

// `asked`: --jobs, 0 when not given. `photoBytes`: what one photo being made holds at its peak.
JobsChoice ChooseJobs(int32_t asked, int32_t processors, uint64_t freeBytes, uint64_t photoBytes);

// What one photo being made holds at its peak, in bytes, for photos of `photoPixels`: the
// decoded photo and the reader's and resampler's copies (2.5 times its 24-bit size), the photo
// made at the template's size and density, and with `sheet` the sheet (on paper when the
// Settings give one) and its JPEG file.
uint64_t PhotoPeakBytes(int64_t photoPixels, const photo::TemplateSettings& settings, bool sheet);

// The largest photo among the inputs, in pixels, by what the files' headers say; a file whose
// header does not say (or is unreadable) counts as a 24 MP photo.
int64_t LargestPhotoPixels(const std::vector<BatchInput>& inputs);

// The memory this process may still take, in bytes: the system's available memory, or what is
// left below its control group's limit when that is less.
uint64_t FreeMemory();

}  // namespace kadrio::cli
