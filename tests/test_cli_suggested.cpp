// kadrio-cli photo with the head finder's suggestion, on the shipped portraits and the shipped
// templates: the photo made passes the check's head height and eye line.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliRun.h"

#ifndef KADRIO_CLI
#error "KADRIO_CLI must name the kadrio-cli executable"
#endif

namespace {

// Returns the verdict of the first entry whose id matches. An id that is not in the array gives
// "absent", which differs from "pass", so a check left out of the report fails the comparison.
QString Verdict(const QJsonArray& checks, const QString& id) {
  for (const QJsonValue& c : checks)
    if (c.toObject()[QStringLiteral("id")].toString() == id) return c.toObject()[QStringLiteral("verdict")].toString();
  return QStringLiteral("absent");
}

}  // namespace

TEST(SuggestedPhoto, PassesTheChecksHeadHeightAndEyeLineForUSA) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString settings = QStringLiteral(KADRIO_RESOURCES "/kadrio.ini");
  for (const char* name : {"astronaut.jpg", "hopper.jpg", "monalisa.jpg"}) {
    SCOPED_TRACE(name);
    const QString face = QStringLiteral(KADRIO_TEST_DATA "/faces/") + QString::fromLatin1(name);
    // The whole file name is kept as a prefix: hopper.jpg gives hopper.jpg-USA.jpg, so no portrait
    // overwrites another's photo.
    const QString out = dir.filePath(QString::fromLatin1(name) + QStringLiteral("-USA.jpg"));
    const kadrio::test::ProgramResult made = kadrio::test::RunProgram(
        QStringLiteral(KADRIO_CLI), {"photo", face, out, "--template", "USA", "--settings", settings}, dir.path());
    // The check below reads this photo, so a failed run ends the test here, skipping the remaining
    // portraits too.
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const kadrio::test::ProgramResult checked = kadrio::test::RunProgram(
        QStringLiteral(KADRIO_CLI), {"check", out, "--template", "USA", "--json", "--settings", settings}, dir.path());
    // Output that is not JSON parses to a null document and ends up as an empty array, which the
    // next assertion catches.
    const QJsonArray checks = QJsonDocument::fromJson(checked.out.toUtf8()).object()[QStringLiteral("checks")].toArray();
    ASSERT_FALSE(checks.isEmpty()) << checked.out.toStdString() << checked.err.toStdString();
    // EXPECT rather than ASSERT, so one failed verdict still lets the others be reported.
    EXPECT_EQ(Verdict(checks, "head_height"), "pass") << checked.out.toStdString();
    EXPECT_EQ(Verdict(checks, "eye_line"), "pass") << checked.out.toStdString();
    EXPECT_EQ(Verdict(checks, "frame_inside"), "pass") << checked.out.toStdString();
    EXPECT_EQ(Verdict(checks, "centring"), "pass") << checked.out.toStdString();
  }
}
