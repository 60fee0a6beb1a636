// How many photos a batch makes at once: no more than the processors allowed and the memory
// free holds, the memory a photo takes by its size and the template's, the largest photo by the
// files' headers, and the notice when --jobs is capped.
#include <gtest/gtest.h>
#include <sched.h>

#include <QImage>
#include <QTemporaryDir>

#include "CliRun.h"
#include "cli/BatchJobs.h"

using namespace kadrio;
using namespace kadrio::cli;

namespace {

constexpr uint64_t kMB = uint64_t{1} << 20;

photo::TemplateSettings Template(int32_t dpi, const QString& paper) {
  photo::TemplateSettings t;
  t.name = QStringLiteral("UK");
  t.frame.framWidth = 35;
  t.frame.framHeight = 45;
  t.frame.min = 29;
  t.frame.max = 34;
  t.cols = 4;
  t.rows = 2;
  t.data.captureDpi = dpi;
  t.data.paperSize = paper;
  return t;
}

}  // namespace

TEST(BatchJobs, NoMoreThanTheProcessorsAndTheMemoryHold) {
  struct Case {
    int32_t asked, processors;
    uint64_t free, photo;
    int32_t jobs;
    std::string notice;
  };
  const Case cases[] = {
      {0, 4, 16000 * kMB, 300 * kMB, 4, ""},
      {2, 4, 16000 * kMB, 300 * kMB, 2, ""},
      {15, 2, 16000 * kMB, 300 * kMB, 2, "--jobs 15 makes 2 photos at once: the process may use 2 processors"},
      {1024, 1, 16000 * kMB, 300 * kMB, 1, "--jobs 1024 makes 1 photo at once: the process may use 1 processor"},
      {8, 8, 1024 * kMB, 300 * kMB, 2,
       "--jobs 8 makes 2 photos at once: each takes about 300 MB of memory while it is made, and 1.0 GB is free"},
      {0, 8, 100 * kMB, 300 * kMB, 1,
       "The batch makes 1 photo at once: each takes about 300 MB of memory while it is made, and 100 MB is free"},
      {4, 8, 0, 300 * kMB, 4, ""},  // the free memory unknown
      {3, 8, 1200 * kMB, 300 * kMB, 3, ""},
  };
  for (const Case& c : cases) {
    const JobsChoice j = ChooseJobs(c.asked, c.processors, c.free, c.photo);
    EXPECT_EQ(j.jobs, c.jobs) << c.asked << " on " << c.processors;
    EXPECT_EQ(j.notice, c.notice) << c.asked << " on " << c.processors;
  }
}

// A 12 MP photo: the sheet on 4 x 6 in paper at 2400 dpi (9600 x 14400 pixels, 396 MB at 24 bits)
// is most of what it takes; at 300 dpi without a sheet the decoded photo is.
TEST(BatchJobs, APhotoTakesItsDecodedPixelsItsCutAndItsSheet) {
  const int64_t photo = 4000 * 3000;
  const uint64_t plain = PhotoPeakBytes(photo, Template(300, QStringLiteral("4x6in")), false);
  const uint64_t sheet300 = PhotoPeakBytes(photo, Template(300, QStringLiteral("4x6in")), true);
  const uint64_t sheet2400 = PhotoPeakBytes(photo, Template(2400, QStringLiteral("4x6in")), true);
  const uint64_t tiled2400 = PhotoPeakBytes(photo, Template(2400, QString()), true);
  EXPECT_GT(plain, 80 * kMB);
  EXPECT_LT(plain, 100 * kMB);
  EXPECT_GT(sheet300, plain);
  EXPECT_LT(sheet300, plain + 12 * kMB);
  EXPECT_GT(sheet2400, 396 * kMB + plain);
  EXPECT_LT(sheet2400, 800 * kMB);
  // Without paper the sheet is 4 x 2 photos of 3307 x 4252 pixels.
  EXPECT_GT(tiled2400, uint64_t(3 * 8 * 3307.0 * 4252));
  EXPECT_LT(PhotoPeakBytes(photo / 4, Template(300, QString()), true), plain);
}

TEST(BatchJobs, TheLargestPhotoByItsHeader) {
  QTemporaryDir dir;
  ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("a.png"))));
  ASSERT_TRUE(QImage(100, 50, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("b.jpg"))));
  std::vector<BatchInput> inputs{{dir.filePath(QStringLiteral("a.png")), {}, QStringLiteral("a"), {}},
                                 {dir.filePath(QStringLiteral("b.jpg")), {}, QStringLiteral("b"), {}}};
  EXPECT_EQ(LargestPhotoPixels(inputs), 5000);
  inputs.push_back({dir.filePath(QStringLiteral("missing.heic")), {}, QStringLiteral("missing"), {}});
  EXPECT_EQ(LargestPhotoPixels(inputs), 24'000'000);
  EXPECT_GT(FreeMemory(), 0u);
}

// On one processor, --jobs 1024 makes one photo at a time and says so.
TEST(BatchJobs, TheBatchSaysWhenItCapsTheJobs) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &set)) ++cpu;
  QTemporaryDir dir;
  QImage wall(300, 400, QImage::Format_RGB32);
  wall.fill(qRgb(200, 205, 210));
  ASSERT_TRUE(wall.save(dir.filePath(QStringLiteral("wall.png"))));
  ASSERT_TRUE(wall.save(dir.filePath(QStringLiteral("wall2.png"))));
  const test::ProgramResult r = test::RunProgram(
      QStringLiteral("taskset"),
      {QStringLiteral("-c"), QString::number(cpu), QStringLiteral(KADRIO_CLI), QStringLiteral("batch"), dir.path(),
       QStringLiteral("--template"), QStringLiteral("UK"), QStringLiteral("--out"), dir.filePath(QStringLiteral("out")),
       QStringLiteral("--settings"), QString::fromUtf8(KADRIO_RESOURCES) + "/kadrio.ini", QStringLiteral("--jobs"),
       QStringLiteral("1024")},
      dir.path());
  EXPECT_EQ(r.code, 1);  // no face in a wall
  EXPECT_TRUE(r.err.contains(QStringLiteral("kadrio-cli: --jobs 1024 makes 1 photo at once: the process may use 1 processor.\n")))
      << r.err.toStdString();
}
