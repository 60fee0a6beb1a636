// kadrio-cli photo and batch with --background and --auto-light: what is printed and written,
// the same bytes without the option, Replace_Background, the room above the head, the refusal
// where the document refuses an edited background, and an unknown colour.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "CliRun.h"

using namespace kadrio::test;

namespace {

// Runs the command-line program on portrait photos and judges it by exit status, printed text and
// the files it writes. The fixture gives each test its own temporary folder with a settings file
// in it, and the run helper names that file in every command. Tests then open the written
// pictures, or hand them back to the program's check command and read its JSON. The settings must
// be on disk before a run; setup writes them, and a test may rewrite them between runs.
const QString kCli = QStringLiteral(KADRIO_CLI);
QString Face(const char* name) { return QString::fromUtf8(KADRIO_TEST_DATA) + "/faces/" + name; }

class CliBackground : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // A fatal failure here keeps the test body from running, so no test works without a folder.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Settings("");
  }
  // Replaces the whole file on each call. The given lines land at the end of [Data], so they must
  // end with a newline, or the [Blue] header would be joined to the last of them.
  void Settings(const QByteArray& data) {
    QFile f(dir.filePath("kadrio.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Data]\nCapture_Dpi=300\nSave_Country=Blue\n" + data +
            "[Blue]\nFramWidth=35\nFramHeight=45\nMin=32\nMax=36\nBackground=light blue\n"
            "[NoEdit]\nFramWidth=35\nFramHeight=45\nMin=32\nMax=36\nBackground=white\nBackground_Edit=refused\n");
  }
  // Relative output names such as plain.jpg end up in the temporary folder, where the tests look
  // for them.
  ProgramResult Run(QStringList args) {
    args << "--settings" << dir.filePath("kadrio.ini");
    return RunProgram(kCli, args, dir.path());
  }
  // A file that cannot be opened gives an empty array, so two missing files would compare equal;
  // callers assert the exit status of the runs first.
  QByteArray Bytes(const QString& name) {
    QFile f(dir.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

}  // namespace

TEST_F(CliBackground, ThePhotoIsSetOnTheColourAndSaysSo) {
  const QStringList marking{"--crown", "265,28", "--chin", "328"};
  ProgramResult r = Run(QStringList{"photo", Face("hopper.jpg"), "plain.jpg", "--background", "white", "--auto-light"} + marking);
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("Background: white\n")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("Auto light: ")) << r.out.toStdString();
  const QImage made(dir.filePath("plain.jpg"));
  ASSERT_FALSE(made.isNull());
  // Both top corners and a point a third of the way down the left edge, all clear of the head. In
  // a picture 413 pixels wide the right-hand point is x = 409, three in from the last column. The
  // limit is 250, not 255, because JPEG does not keep colours exactly.
  for (const QPoint at : {QPoint(3, 3), QPoint(made.width() - 4, 3), QPoint(3, made.height() / 3)}) {
    const QRgb p = made.pixel(at);
    EXPECT_GE(qRed(p), 250) << at.x() << "," << at.y();
    EXPECT_GE(qBlue(p), 250) << at.x() << "," << at.y();
  }
  r = Run({"check", dir.filePath("plain.jpg"), "--template", "Blue", "--json"});
  // The check of the template's own colour (light blue) fails white; the plain checks pass.
  const QJsonArray checks = QJsonDocument::fromJson(r.out.toUtf8()).object()["checks"].toArray();
  // Counted because the loop alone would also succeed on an empty list, as when the output is not
  // JSON or an id is absent.
  int passed = 0;
  for (const auto& c : checks) {
    const QString id = c.toObject()["id"].toString();
    if (id == "background_plain" || id == "background_shadow") {
      EXPECT_EQ(c.toObject()["verdict"].toString(), "pass") << id.toStdString();
      ++passed;
    }
  }
  EXPECT_EQ(passed, 2);
}

TEST_F(CliBackground, KeepAndNoOptionWriteTheSameBytesAndReplaceBackgroundMakesTheTemplatesColourTheDefault) {
  const QStringList marking{"--crown", "265,28", "--chin", "328"};
  ASSERT_EQ(Run(QStringList{"photo", Face("hopper.jpg"), "none.jpg"} + marking).code, 0);
  const ProgramResult keep = Run(QStringList{"photo", Face("hopper.jpg"), "keep.jpg", "--background", "keep"} + marking);
  ASSERT_EQ(keep.code, 0);
  EXPECT_FALSE(keep.out.contains("Background:"));
  EXPECT_EQ(Bytes("none.jpg"), Bytes("keep.jpg"));

  // No command here names a template, so the light blue has to come through Save_Country=Blue.
  Settings("Replace_Background=1\n");
  const ProgramResult byDefault = Run(QStringList{"photo", Face("hopper.jpg"), "default.jpg"} + marking);
  ASSERT_EQ(byDefault.code, 0) << byDefault.err.toStdString();
  EXPECT_TRUE(byDefault.out.contains("Background: light blue\n")) << byDefault.out.toStdString();
  const QImage made(dir.filePath("default.jpg"));
  // Light blue is 200 in red and 240 in blue; the tolerance of 3 covers JPEG loss.
  EXPECT_NEAR(qRed(made.pixel(3, 3)), 200, 3);
  EXPECT_NEAR(qBlue(made.pixel(3, 3)), 240, 3);
  // An explicit keep wins over the setting: the bytes match the photo made before
  // Replace_Background was turned on.
  ASSERT_EQ(Run(QStringList{"photo", Face("hopper.jpg"), "kept.jpg", "--background", "keep"} + marking).code, 0);
  EXPECT_EQ(Bytes("kept.jpg"), Bytes("none.jpg"));
}

TEST_F(CliBackground, TheRoomAboveTheHeadIsPaintedButNotTheBodyBelowTheChin) {
  // The astronaut cut 12 pixels into her hair: the crown lies 4 pixels below the top, and the
  // suggested frame has no room above it.
  const QImage astronaut(Face("astronaut.jpg"));
  // Cuts from the top only, so the shoulders stay. A crown 4 pixels down here was at y = 16 in the
  // full photo. PNG keeps the remaining pixels exact.
  ASSERT_TRUE(astronaut.copy(0, 12, astronaut.width(), astronaut.height() - 12).save(dir.filePath("top.png")));
  ProgramResult r = Run({"photo", dir.filePath("top.png"), "a.jpg"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("too little room above the head")) << r.err.toStdString();
  // The same input that was just refused now succeeds, so the option alone makes the difference.
  r = Run({"photo", dir.filePath("top.png"), "a.jpg", "--background", "white"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("Background: white")) << r.out.toStdString();
  r = Run({"check", dir.filePath("a.jpg"), "--template", "Blue", "--json"});
  const QJsonArray checks = QJsonDocument::fromJson(r.out.toUtf8()).object()["checks"].toArray();
  bool frameChecked = false;
  for (const auto& c : checks)
    if (c.toObject()["id"].toString() == "frame_inside") {
      EXPECT_EQ(c.toObject()["verdict"].toString(), "pass");
      frameChecked = true;
    }
  EXPECT_TRUE(frameChecked);
  // A marking whose frame runs past the photo's bottom.
  r = Run({"photo", Face("astronaut.jpg"), "b.jpg", "--crown", "230,300", "--chin", "480", "--background", "white"});
  // The head is 180 pixels tall, from 300 to 480. White may fill missing wall but not a missing
  // body, so the option does not rescue this frame.
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("the shoulders would be missing")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("b.jpg")));
}

TEST_F(CliBackground, RefusedWhereTheDocumentRefusesAndAnUnknownColourExitsTwo) {
  ProgramResult r = Run({"photo", Face("hopper.jpg"), "n.jpg", "--template", "NoEdit", "--background", "white"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("NoEdit template's document does not accept an edited background (Background_Edit=refused)"))
      << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("n.jpg")));
  r = Run({"batch", Face("hopper.jpg"), "--template", "NoEdit", "--out", dir.filePath("out"), "--background", "white"});
  // Batch answers the same refusal with 2, where photo gives 1.
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.contains("Background_Edit=refused")) << r.err.toStdString();

  for (const QString& command : {QStringLiteral("photo"), QStringLiteral("batch")}) {
    // Each command gets everything else it needs. Batch without --template or --out also exits
    // with 2, which would hide whether the colour was the cause.
    const QStringList args = command == "photo"
                                 ? QStringList{"photo", Face("hopper.jpg"), "x.jpg", "--background", "pink"}
                                 : QStringList{"batch", Face("hopper.jpg"), "--template", "Blue", "--out",
                                               dir.filePath("out"), "--background", "pink"};
    r = Run(args);
    EXPECT_EQ(r.code, 2) << command.toStdString();
    EXPECT_TRUE(r.err.contains("\"pink\" is not a colour: give keep, white, off-white, light grey, light blue, cream or #RRGGBB"))
        << r.err.toStdString();
  }
}

TEST_F(CliBackground, TheBatchReportNamesWhatWasDone) {
  const ProgramResult r = Run({"batch", Face("hopper.jpg"), "--template", "Blue", "--out", dir.filePath("out"),
                               "--background", "light grey", "--auto-light", "--jobs", "1"});
  // Status 1 is allowed, since a photo can be written and still fail its check, for instance for
  // light grey on a light blue template. Status 2 means the command itself was refused.
  ASSERT_NE(r.code, 2) << r.err.toStdString();
  QFile report(dir.filePath("out/report.json"));
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QJsonArray rows = QJsonDocument::fromJson(report.readAll()).object()["rows"].toArray();
  ASSERT_EQ(rows.size(), 1);
  // The notes about background and light share the row's message field, so each is looked for
  // inside it.
  const QString message = rows[0].toObject()["message"].toString();
  EXPECT_TRUE(message.contains("Background: light grey.")) << message.toStdString();
  EXPECT_TRUE(message.contains("Auto light: ")) << message.toStdString();
}

TEST_F(CliBackground, ConvertTakesBothAsSteps) {
  ProgramResult r = Run({"convert", Face("hopper.jpg"), "c.png", "--auto-light", "--background", "#C8E1F0"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  // PNG is lossless, so the colour can be compared exactly, which also shows that the light
  // correction leaves the painted background unchanged.
  const QImage made(dir.filePath("c.png"));
  ASSERT_FALSE(made.isNull());
  EXPECT_EQ(made.pixel(3, 3), qRgb(0xC8, 0xE1, 0xF0));  // the flag beside the cap, painted
  r = Run({"convert", Face("hopper.jpg"), "d.png", "--background", "pink"});
  EXPECT_NE(r.code, 0);
  EXPECT_TRUE(r.err.contains("is not a colour")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("d.png")));
}
