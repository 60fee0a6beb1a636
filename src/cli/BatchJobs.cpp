#include "cli/BatchJobs.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <optional>

#include "imaging/CaptureSize.h"
#include "imaging/PaperSize.h"
#include "imaging/PixelsRule.h"

namespace kadrio::cli {

namespace {

// Of the memory free, the part the photos may take: the rest is for the program itself, the
// face models and whatever else the machine runs meanwhile.
constexpr double kUsableShare = 0.8;
constexpr int64_t kUnknownPhotoPixels = 24'000'000;

std::string MegabytesText(uint64_t bytes) {
  const double mb = double(bytes) / (1 << 20);
  if (mb >= 1024) return QString::number(mb / 1024, 'f', 1).toStdString() + " GB";
  return std::to_string(int64_t(std::lround(mb))) + " MB";
}

// A number from a one-line file of the control group, or nothing ("max", missing).
std::optional<uint64_t> CgroupValue(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  bool ok = false;
  const uint64_t v = f.readLine().trimmed().toULongLong(&ok);
  return ok ? std::optional<uint64_t>(v) : std::nullopt;
}

}  // namespace

JobsChoice ChooseJobs(int32_t asked, int32_t processors, uint64_t freeBytes, uint64_t photoBytes) {
  processors = std::max(1, processors);
  const int32_t wanted = asked > 0 ? asked : processors;
  JobsChoice c;
  c.jobs = std::min(wanted, processors);
  if (c.jobs < wanted)
    c.notice = "--jobs " + std::to_string(wanted) + " makes " + std::to_string(c.jobs) + " photo" +
               (c.jobs == 1 ? "" : "s") + " at once: the process may use " + std::to_string(processors) +
               " processor" + (processors == 1 ? "" : "s");
  const uint64_t usable = uint64_t(double(freeBytes) * kUsableShare);
  // Free memory that cannot be told (0) caps nothing.
  const int64_t byMemory = photoBytes > 0 && freeBytes > 0 ? int64_t(usable / photoBytes) : c.jobs;
  if (byMemory < c.jobs) {
    const int32_t before = c.jobs;
    c.jobs = int32_t(std::max<int64_t>(1, byMemory));
    if (c.jobs < before)
      c.notice = (asked > 0 ? "--jobs " + std::to_string(wanted) : std::string("The batch")) + " makes " +
                 std::to_string(c.jobs) + " photo" + (c.jobs == 1 ? "" : "s") + " at once: each takes about " +
                 MegabytesText(photoBytes) + " of memory while it is made, and " + MegabytesText(freeBytes) +
                 " is free";
  }
  return c;
}

uint64_t PhotoPeakBytes(int64_t photoPixels, const photo::TemplateSettings& settings, bool sheet) {
  const FrameTemplate& f = settings.frame;
  const double shape = f.framWidth > 0 && f.framHeight > 0 ? double(f.framHeight) / f.framWidth : 1;
  // The frame at most as many pixels as the photo, at the template's shape.
  int64_t madeWidth = std::max<int64_t>(1, std::llround(std::sqrt(double(photoPixels) / shape)));
  int64_t madeHeight = std::max<int64_t>(1, std::llround(double(madeWidth) * shape));
  try {
    const CaptureSizeRule rule{settings.data.imageSize, settings.data.captureDpi, f.framWidth, f.framHeight};
    const CaptureTarget target = PixelsTargetFor(int32_t(std::min<int64_t>(madeWidth, INT32_MAX)),
                                                 int32_t(std::min<int64_t>(madeHeight, INT32_MAX)),
                                                 settings.online.pixels, rule);
    if (target.resample) madeWidth = target.width, madeHeight = target.height;
  } catch (const std::exception&) {
    // A size the photo would refuse: it fails before it takes memory.
  }
  const double made = double(madeWidth) * double(madeHeight);
  double bytes = 2.5 * 3 * double(photoPixels) + 3 * 3 * made;
  if (sheet) {
    double sheetPixels = made * std::max(1, settings.cols) * std::max(1, settings.rows);
    if (const std::optional<PaperSize> paper = ParsePaperSize(settings.data.paperSize); paper && f.framWidth > 0) {
      const double perMm = double(madeWidth) / f.framWidth;
      sheetPixels = paper->widthMm * perMm * paper->heightMm * perMm;
    }
    bytes += 3 * 1.2 * sheetPixels;  // the sheet and its JPEG file
  }
  return uint64_t(std::min(bytes, 1e18));
}

int64_t LargestPhotoPixels(const std::vector<BatchInput>& inputs) {
  int64_t largest = 0;
  for (const BatchInput& in : inputs) {
    QImageReader reader(in.path);
    const QSize size = reader.size();
    largest = std::max(largest, size.isValid() && !size.isEmpty() ? int64_t(size.width()) * size.height()
                                                                   : kUnknownPhotoPixels);
  }
  return largest;
}

uint64_t FreeMemory() {
  uint64_t free = 0;
  QFile info(QStringLiteral("/proc/meminfo"));
  if (info.open(QIODevice::ReadOnly))
    for (QByteArray line; !(line = info.readLine()).isEmpty();)
      if (line.startsWith("MemAvailable:")) free = line.mid(13).trimmed().split(' ').value(0).toULongLong() * 1024;
  // The control group (cgroup v2) the process runs in, as a job scheduler or container sets it.
  QFile groups(QStringLiteral("/proc/self/cgroup"));
  if (groups.open(QIODevice::ReadOnly))
    for (QByteArray line; !(line = groups.readLine()).isEmpty();)
      if (line.startsWith("0::")) {
        const QString dir = QStringLiteral("/sys/fs/cgroup") + QString::fromUtf8(line.mid(3).trimmed());
        const std::optional<uint64_t> limit = CgroupValue(dir + QStringLiteral("/memory.max"));
        const std::optional<uint64_t> used = CgroupValue(dir + QStringLiteral("/memory.current"));
        if (limit && used) free = std::min(free == 0 ? *limit : free, *limit > *used ? *limit - *used : 0);
      }
  return free;
}

}  // namespace kadrio::cli
