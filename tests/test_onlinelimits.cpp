// A template's limits for online forms: the Pixels rule read from its text, the capture size it
// gives beside Capture_Dpi and Image_Size, Max_KB, and both keys through the Settings file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "imaging/PixelsRule.h"
#include "settings/IniFile.h"
#include "output/OnlineLimits.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

using Kind = PixelsRule::Kind;

// Runs f and hands back the text of the Error it throws, so a test can compare messages as plain
// strings. When nothing is thrown, the fallback text makes such a comparison fail readably. An
// exception of another type passes through and fails the test.
std::string Refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no refusal)";
}

// Spaces and the case of the X are accepted on reading but not kept, so " 1440 X 1980 " is written
// as 1440x1980. Blank text gives the default rule, which is written as empty text. Sizes that a
// form does not use stay 0, which the equality check relies on.
TEST(PixelsRuleText, EachFormReadsAndWritesBack) {
  const struct {
    const char* text;
    PixelsRule rule;
    const char* written;
  } cases[] = {
      {"400x514", {Kind::Exact, 400, 514, 0, 0}, "400x514"},
      {" 1440 X 1980 ", {Kind::Exact, 1440, 1980, 0, 0}, "1440x1980"},
      {"600x600-1200x1200", {Kind::Range, 600, 600, 1200, 1200}, "600x600-1200x1200"},
      {"900x1200 - 4500x6000", {Kind::Range, 900, 1200, 4500, 6000}, "900x1200-4500x6000"},
      {">=715x951", {Kind::Minimum, 715, 951, 0, 0}, ">=715x951"},
      {"", {}, ""},
      {"   ", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PixelsRule rule = ParsePixelsRule(c.text);
    EXPECT_EQ(rule, c.rule);
    EXPECT_EQ(PixelsRuleText(rule), c.written);
    // The written form has to read back as the same rule, or saving a template would change its
    // limits.
    EXPECT_EQ(ParsePixelsRule(PixelsRuleText(rule)), rule);
  }
}

// A text that has the right form but unusable numbers gets its own reason instead of "is not a
// pixel size". The range check looks at each side separately: 600x900-1200x800 is refused for its
// heights although the widths are in order.
TEST(PixelsRuleText, GarbageIsRefusedSayingWhatIsExpected) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"big", "is not a pixel size"},
      {"600", "is not a pixel size"},
      {"600x", "is not a pixel size"},
      {"600x600x600", "is not a pixel size"},
      {"-600x600", "is not a pixel size"},
      {"600x600-", "is not a pixel size"},
      {"=>600x600", "is not a pixel size"},
      {"600.5x600", "is not a pixel size"},
      {"0x600", "has a side of 0 pixels, outside 1 to 65535"},
      {"600x70000", "has a side of 70000 pixels, outside 1 to 65535"},
      {"1200x1200-600x600", "is a range whose first size is larger than its second"},
      {"600x900-1200x800", "is a range whose first size is larger than its second"},
  };
  for (const auto& c : cases) {
    const std::string message = Refusal([&] { ParsePixelsRule(c.text); });
    // rfind with position 0 finds the text only at the very start, so this is a prefix test. The
    // message quotes the text exactly as it was given.
    EXPECT_EQ(message.rfind(std::string("Pixels \"") + c.text + "\" " + c.why + ": write WxH", 0), 0u) << message;
    EXPECT_NE(message.find("WxH-WxH for a range"), std::string::npos);
  }
}

// Bounds are inclusive and both sides must meet them: 600x1200 touches the lower bound with its
// width and the upper one with its height. A minimum has no upper bound, and the default rule
// accepts even 1x1.
TEST(PixelsRuleText, MeetsTellsInsideFromOutside) {
  const PixelsRule range = ParsePixelsRule("600x600-1200x1200");
  EXPECT_TRUE(MeetsPixelsRule(range, 600, 1200));
  EXPECT_FALSE(MeetsPixelsRule(range, 599, 700));
  EXPECT_FALSE(MeetsPixelsRule(range, 700, 1201));
  EXPECT_TRUE(MeetsPixelsRule(ParsePixelsRule("400x514"), 400, 514));
  EXPECT_FALSE(MeetsPixelsRule(ParsePixelsRule("400x514"), 400, 515));
  EXPECT_TRUE(MeetsPixelsRule(ParsePixelsRule(">=715x951"), 5000, 951));
  EXPECT_FALSE(MeetsPixelsRule(ParsePixelsRule(">=715x951"), 714, 5000));
  EXPECT_TRUE(MeetsPixelsRule(PixelsRule{}, 1, 1));
}

// One row of the table below. An imageSize of -1 or a captureDpi of 0 means that key is not set,
// framW and framH are the frame in millimetres, and cutW and cutH are the pixels cut from the
// photo. The final width and height count only when resample is true.
struct TargetCase {
  const char* name;
  const char* pixels;
  int32_t imageSize, captureDpi, framW, framH;
  int32_t cutW, cutH;
  bool resample;
  int32_t width, height;
};

// When a size has to be fitted to the rule, one side is set at a bound and the other follows from
// the frame's shape. For 900x1200-4500x6000 the width stops first: 4500 * 45 / 35 is 5786, still
// under 6000. For >=715x951 the height decides: a width of 715 would give only 919, so 951 is
// taken and the width becomes 951 * 35 / 45, or 740.
TEST(PixelsTarget, PixelsThenCaptureDpiThenImageSize) {
  const TargetCase cases[] = {
      // Exact: the size, whatever the other two say.
      {"exact", "400x514", 413, 300, 35, 45, 350, 450, true, 400, 514},
      // Range with Capture_Dpi: 51 mm at 300 dpi is 602 pixels, inside: kept.
      {"range, dpi inside", "600x600-1200x1200", -1, 300, 51, 51, 347, 347, true, 602, 602},
      // 51 mm at 600 dpi is 1205 pixels: brought down to the largest inside at the frame's shape.
      {"range, dpi above", "600x600-1200x1200", -1, 600, 51, 51, 347, 347, true, 1200, 1200},
      // 35 x 45 mm at 300 dpi is 413 x 531: brought up until both reach 600 at 35:45.
      {"range, dpi below", "600x600-1200x1200", -1, 300, 35, 45, 350, 450, true, 600, 771},
      // Without Capture_Dpi the largest inside at the frame's shape; Image_Size does not count.
      {"range, no dpi", "600x600-1200x1200", 413, 0, 35, 45, 350, 450, true, 933, 1200},
      {"range, no dpi, wide", "900x1200-4500x6000", -1, 0, 35, 45, 350, 450, true, 4500, 5786},
      // Minimum: the Capture_Dpi size when it reaches it.
      {"minimum, dpi reaches", ">=420x540", -1, 600, 35, 45, 350, 450, true, 827, 1063},
      // ... else the smallest size at the frame's shape that does.
      {"minimum, dpi short", ">=715x951", -1, 300, 35, 45, 350, 450, true, 740, 951},
      // Image_Size when there is no Capture_Dpi; the cut's own size when neither is set.
      {"minimum, image size", ">=420x540", 1000, 0, 35, 45, 350, 450, true, 778, 1000},
      {"minimum, cut reaches", ">=420x540", -1, 0, 35, 45, 700, 900, false, 0, 0},
      {"minimum, cut short", ">=420x540", -1, 0, 35, 45, 350, 450, true, 420, 540},
      // No rule: Capture_Dpi before Image_Size, as before.
      {"no rule, dpi", "", 413, 300, 35, 45, 350, 450, true, 413, 531},
      {"no rule, image size", "", 413, 0, 35, 45, 350, 450, true, 321, 413},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptureTarget t = PixelsTargetFor(c.cutW, c.cutH, ParsePixelsRule(c.pixels),
                                            CaptureSizeRule{c.imageSize, c.captureDpi, c.framW, c.framH});
    EXPECT_EQ(t.resample, c.resample);
    // Without resampling the cut keeps its own pixels, so the target's size is not checked; the
    // one such row holds zeros there.
    if (c.resample) {
      EXPECT_EQ(t.width, c.width);
      EXPECT_EQ(t.height, c.height);
    }
  }
}

// At 35:45 a width of 600 needs a height of 771, above 700, while a height of 700 gives a width of
// 544, below 600. No size fits both, so the call throws instead of distorting the photo.
TEST(PixelsTarget, AShapeNoSizeInTheRangeHasIsRefused) {
  const std::string message = Refusal([] {
    PixelsTargetFor(350, 450, ParsePixelsRule("600x600-700x700"), CaptureSizeRule{-1, 300, 35, 45});
  });
  EXPECT_EQ(message,
            "No photo of the frame's shape (35 x 45) lies within Pixels 600x600-700x700; check the template's "
            "Width, Height and Pixels");
}

// The factor is the target width over the cut width, 600 / 300 here, shown with one decimal.
TEST(PixelsTarget, TheEnlargementNoticeFollowsTheTarget) {
  const CaptureTarget t = PixelsTargetFor(300, 300, ParsePixelsRule("600x600"), CaptureSizeRule{});
  EXPECT_EQ(EnlargementNotice(300, t), "Enlarged 2.0\u00D7: the photo holds 300 pixels across the frame");
}

// Blank text and 0 both mean no limit, and surrounding spaces are ignored.
TEST(MaxKb, WholeKibOrARefusal) {
  EXPECT_EQ(ParseMaxKb(""), 0);
  EXPECT_EQ(ParseMaxKb(" 240 "), 240);
  EXPECT_EQ(ParseMaxKb("0"), 0);
  EXPECT_EQ(ParseMaxKb("4194303"), kMaxFileKb);
  // The integer rules of every other key: hexadecimal after "$" or "0x", a sign.
  EXPECT_EQ(ParseMaxKb("0xF0"), 240);
  EXPECT_EQ(ParseMaxKb("$F0"), 240);
  EXPECT_EQ(ParseMaxKb("+240"), 240);
  // The whole text must be a number: 240KB is refused, not read as 240.
  for (const char* garbage : {"2.5", "240KB", "lots", "abc"})
    EXPECT_EQ(Refusal([&] { ParseMaxKb(garbage); }).rfind(std::string("Max_KB \"") + garbage + "\" is not a whole number", 0), 0u)
        << garbage;
  // A whole number outside the range is called out of range, not "not a whole number".
  EXPECT_EQ(Refusal([] { ParseMaxKb("-1"); }), "Max_KB -1 is out of range: give 0 (no limit) to 4194303 kB");
  EXPECT_EQ(Refusal([] { ParseMaxKb("4194304"); }), "Max_KB 4194304 is out of range: give 0 (no limit) to 4194303 kB");
}

// Reading from the file is lenient where ParseMaxKb throws: a bad value becomes 0 and the notice
// names the template and the key. The Pixels rule beside it must survive a bad Max_KB.
TEST(MaxKb, AnUnusableValueInTheFileReadsAsNoLimitAndIsNamed) {
  struct Case {
    const char* text;
    int32_t maxKb;
    bool notice;
  };
  // A blank value gives 0 without a notice, because it is a valid way to say no limit.
  for (const Case& c : {Case{"0xF0", 240, false}, Case{"$F0", 240, false}, Case{"", 0, false},
                        Case{"abc", 0, true}, Case{"-1", 0, true}, Case{"9999999", 0, true}}) {
    SCOPED_TRACE(c.text);
    QString notice;
    const OnlineLimits limits =
        ReadOnlineLimits(OnlineLimitsText{QStringLiteral("600x600"), QString::fromLatin1(c.text)}, "DV", &notice);
    EXPECT_EQ(limits.maxKb, c.maxKb);
    EXPECT_EQ(limits.pixels, ParsePixelsRule("600x600"));
    EXPECT_EQ(notice.isEmpty(), !c.notice) << notice.toStdString();
    if (c.notice) {
      EXPECT_TRUE(notice.startsWith(QStringLiteral("Template \"DV\": Max_KB "))) << notice.toStdString();
      EXPECT_TRUE(notice.endsWith(QStringLiteral("; read as 0, no limit."))) << notice.toStdString();
    }
  }
}

// Each test gets its own fixture object and so its own temporary directory, which is removed with
// it. No settings carry over from one test to another.
class OnlineLimitsFile : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath(QStringLiteral("kadrio.ini")); }
  // Replaces the whole file. The QFile closes at the end of the function, so the text is on disk
  // before a test opens a TIniFile on it. A failed ASSERT leaves only this function, not the
  // calling test.
  void Write(const QByteArray& text) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A file that cannot be opened reads as empty, which then fails the comparison with the expected
  // text.
  QByteArray Read() const {
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// One TIniFile serves all the reads and writes, while Read looks at the file itself, so each write
// must have reached the disk by the time the call returns.
TEST_F(OnlineLimitsFile, KeysReadWriteAndStayAbsentWhenBlank) {
  Write("[DV]\nFramWidth=51\nPixels=600x600 - 1200x1200\nMax_KB=240\n[UK]\nFramWidth=35\n");
  TIniFile ini(path());
  const OnlineLimits dv = ParseOnlineLimits(ReadOnlineLimitsText(ini, "DV"), "DV");
  EXPECT_EQ(dv.pixels, (PixelsRule{Kind::Range, 600, 600, 1200, 1200}));
  EXPECT_EQ(dv.maxKb, 240);
  EXPECT_EQ(ParseOnlineLimits(ReadOnlineLimitsText(ini, "UK"), "UK"), OnlineLimits{});

  // The leading space is dropped, since the rule is stored in its written form. For UK, blank
  // values must not add keys that were not there, and the other keys and sections stay as they
  // were.
  WriteOnlineLimits(ini, "DV", OnlineLimitsText{" 600x600-1200x1200", "240"});
  WriteOnlineLimits(ini, "UK", OnlineLimitsText{"", ""});
  EXPECT_EQ(Read(), "[DV]\nFramWidth=51\nPixels=600x600-1200x1200\nMax_KB=240\n[UK]\nFramWidth=35\n");
  // Emptied keys that were there are written empty, which reads as no limit.
  WriteOnlineLimits(ini, "DV", OnlineLimitsText{"", ""});
  EXPECT_EQ(Read(), "[DV]\nFramWidth=51\nPixels=\nMax_KB=\n[UK]\nFramWidth=35\n");
  EXPECT_EQ(ParseOnlineLimits(ReadOnlineLimitsText(ini, "DV"), "DV"), OnlineLimits{});
}

// One value is good and the other bad, each way round. Both have to be checked before either key
// is written; otherwise the first call would leave Pixels=1200x1200 behind and then throw over
// Max_KB.
TEST_F(OnlineLimitsFile, GarbageIsRefusedBeforeAnythingIsWritten) {
  const QByteArray before = "[DV]\nPixels=600x600\n";
  Write(before);
  TIniFile ini(path());
  EXPECT_EQ(Refusal([&] { WriteOnlineLimits(ini, "DV", OnlineLimitsText{"1200x1200", "lots"}); }).rfind(
                "Template \"DV\": Max_KB \"lots\" is not a whole number", 0),
            0u);
  EXPECT_EQ(Refusal([&] { WriteOnlineLimits(ini, "DV", OnlineLimitsText{"huge", "240"}); }).rfind(
                "Template \"DV\": Pixels \"huge\" is not a pixel size", 0),
            0u);
  EXPECT_EQ(Read(), before);
}

// Reads the kadrio.ini in the resources directory that the build names through KADRIO_RESOURCES.
// Every section goes through ParseOnlineLimits, so an unusable value that it refuses with an
// exception fails the test.
TEST(ShippedOnlineLimits, EveryTemplateReadsAndTheTablesFiguresAreThere) {
  const TIniFile ini(QStringLiteral(KADRIO_RESOURCES "/kadrio.ini"));
  int withRule = 0;
  for (const QString& name : ini.ReadSections()) {
    SCOPED_TRACE(name.toStdString());
    const OnlineLimits limits = ParseOnlineLimits(ReadOnlineLimitsText(ini, name), name);
    if (limits.pixels.kind != Kind::None) ++withRule;
  }
  // A lower bound, so templates can be added without touching this test. The templates below are
  // pinned exactly, and a change to their figures has to be made here too.
  EXPECT_GE(withRule, 10);
  EXPECT_EQ(ParseOnlineLimits(ReadOnlineLimitsText(ini, "USA-visa"), "USA-visa"),
            (OnlineLimits{PixelsRule{Kind::Range, 600, 600, 1200, 1200}, 240}));
  EXPECT_EQ(ParseOnlineLimits(ReadOnlineLimitsText(ini, "Singapore"), "Singapore"),
            (OnlineLimits{PixelsRule{Kind::Exact, 400, 514, 0, 0}, 2048}));
  EXPECT_EQ(ParseOnlineLimits(ReadOnlineLimitsText(ini, "UK"), "UK"), OnlineLimits{});
}

}  // namespace
}  // namespace kadrio
