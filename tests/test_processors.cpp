// Threads follow the processors the process may use: one shared pool sized from the affinity,
// bands that finish when called from several threads at once or from inside a band, and a
// photo whose bytes are the same on one processor and on three.
#include <gtest/gtest.h>
#include <sched.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "imaging/parallel.h"
#include "platform/processors.h"

using namespace kadrio;

namespace {

int ThreadsNow() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

// Restricts this thread (and the threads it starts) to `cpus`, as taskset would.
void AllowOnly(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
}

}  // namespace

// Each test runs in a process of its own, so the pool is made here, under the affinity set.
TEST(Processors, OnePoolSizedFromTheProcessorsAllowedServesEveryCall) {
  const std::vector<int> all = AllowedCpus();
  if (all.size() < 2) GTEST_SKIP() << "needs two processors";
  AllowOnly({all[0], all[1]});
  EXPECT_EQ(AllowedProcessors(), 2);
  EXPECT_EQ(LibraryThreads(4), 2);
  EXPECT_EQ(LibraryThreads(1), 1);
  const int before = ThreadsNow();
  imaging::tuning().threads = 8;  // more bands than threads
  std::atomic<int> most{before};
  for (int call = 0; call < 50; ++call) {
    std::atomic<int> sum{0};
    imaging::ParallelFor(1000, 1, [&](int32_t b, int32_t e) {
      for (int32_t i = b; i < e; ++i) sum += i;
      for (int now = ThreadsNow(), seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
    });
    ASSERT_EQ(sum.load(), 999 * 1000 / 2);
  }
  imaging::tuning() = {};
  // One thread beside the caller, started once: not 7 more for each call.
  EXPECT_EQ(ThreadsNow(), before + 1);
  EXPECT_LE(most.load(), before + 1);
  AllowOnly(all);
}

TEST(Processors, BandsFinishWhenCalledFromSeveralThreadsAndFromInsideABand) {
  imaging::tuning().threads = 4;
  std::vector<std::thread> callers;
  std::atomic<int64_t> total{0};
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int round = 0; round < 20; ++round)
        imaging::ParallelFor(8, 1, [&](int32_t b, int32_t e) {
          for (int32_t i = b; i < e; ++i)
            imaging::ParallelFor(100, 1, [&](int32_t ib, int32_t ie) { total += ie - ib; });
        });
    });
  for (auto& c : callers) c.join();
  imaging::tuning() = {};
  EXPECT_EQ(total.load(), int64_t{4} * 20 * 8 * 100);
}

// The same leaning portrait made on one processor and on three (or all there are, when fewer):
// the photo, the sheet and the batch's reports come out byte for byte the same.
TEST(Processors, APhotoIsTheSameOnOneProcessorAndOnThree) {
  const std::vector<int> all = AllowedCpus();
  if (all.size() < 2) GTEST_SKIP() << "needs two processors";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Hopper at twice her size leaning 4° more, in the middle of a wider scene of her
  // background's colour, so that the turned frame stays on the photo.
  const QImage face = QImage(QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/hopper.jpg").convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(face.isNull());
  QImage scene(1800, 2000, QImage::Format_RGB32);
  scene.fill(face.pixel(2, 2));
  {
    QPainter p(&scene);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(900, 1000);
    p.rotate(4);
    p.scale(2, 2);
    p.drawImage(-face.width() / 2, -face.height() / 2, face);
  }
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("in")));
  for (const char* name : {"in/a.jpg", "in/b.jpg"}) ASSERT_TRUE(scene.save(dir.filePath(QString::fromLatin1(name)), "JPEG", 92));
  const QString settings = QString::fromUtf8(KADRIO_RESOURCES) + "/kadrio.ini";
  const QString cli = QString::fromUtf8(KADRIO_CLI);
  const auto cpuList = [&](size_t n) {
    QStringList l;
    for (size_t i = 0; i < std::min(n, all.size()); ++i) l << QString::number(all[i]);
    return l.join(QLatin1Char(','));
  };
  const auto bytes = [&](const QString& name) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
  };
  for (const size_t n : {size_t(1), size_t(3)}) {
    const QString tag = QString::number(n);
    const test::ProgramResult photo = test::RunProgram(
        QStringLiteral("taskset"),
        {QStringLiteral("-c"), cpuList(n), cli, QStringLiteral("photo"), dir.filePath(QStringLiteral("in/a.jpg")),
         dir.filePath("id" + tag + ".jpg"), QStringLiteral("--settings"), settings, QStringLiteral("--template"),
         QStringLiteral("UK"), QStringLiteral("--sheet")},
        dir.path());
    ASSERT_EQ(photo.code, 0) << photo.err.toStdString();
    EXPECT_TRUE(photo.err.contains(QStringLiteral("Straightened"))) << photo.err.toStdString();
    const test::ProgramResult batch = test::RunProgram(
        QStringLiteral("taskset"),
        {QStringLiteral("-c"), cpuList(n), cli, QStringLiteral("batch"), dir.filePath(QStringLiteral("in")),
         QStringLiteral("--out"), dir.filePath("out" + tag), QStringLiteral("--settings"), settings,
         QStringLiteral("--template"), QStringLiteral("UK"), QStringLiteral("--jobs"), QStringLiteral("2")},
        dir.path());
    ASSERT_GE(batch.code, 0) << batch.err.toStdString();
  }
  EXPECT_TRUE(bytes(QStringLiteral("id1.jpg")) == bytes(QStringLiteral("id3.jpg")));
  for (const char* name : {"a_UK.jpg", "b_UK.jpg"})
    EXPECT_TRUE(bytes(QStringLiteral("out1/") + name) == bytes(QStringLiteral("out3/") + name)) << name;
  QByteArray report1 = bytes(QStringLiteral("out1/report.json")), report3 = bytes(QStringLiteral("out3/report.json"));
  report1.replace("out1", "outN");
  report3.replace("out3", "outN");
  EXPECT_EQ(report1.toStdString(), report3.toStdString());
}
