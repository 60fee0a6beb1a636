// The Settings file store: reading, the value encodings, writing in place,
// failures that leave the file alone, and untrusted content.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <climits>
#include <iterator>
#include <thread>

#include "settings/IniFile.h"
#include "settings/SettingsPath.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

// Bytes of a literal that may hold NUL bytes, without its final zero.
template <size_t N>
QByteArray Bytes(const char (&s)[N]) {
  // N counts the literal's closing zero, hence N - 1. Passing the size matters, because QByteArray
  // built from a bare pointer would stop at the first NUL and "[B\0C]" would shrink to "[B".
  return QByteArray(s, N - 1);
}

// Gives each test its own temporary folder and a path in it where no file exists until Put or a
// store write makes one. Put and Get go to the disk without the store, so a test can set up exact
// bytes and compare exact bytes.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("kadrio.ini"));
  }
  void TearDown() override {
    // Give the folder back its rights so it can be removed.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The folder gets its rights back first, since a file cannot be looked up in a folder without
    // its execute right. Tests that leave no file behind skip this step.
    if (QFile::exists(path_)) QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  // A failed ASSERT here returns from Put only, not from the calling test. The file is closed, and
  // so flushed, when f goes out of scope, before the store reads it.
  void Put(const QByteArray& bytes) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  QByteArray Get() const {
    QFile f(path_);
    // The marker tells a file that is absent or cannot be opened from an empty one, which gives an
    // empty array.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
  }
  // Removes the folder and what is in it when the fixture is destroyed, which comes after TearDown
  // has restored the rights.
  QTemporaryDir dir_;
  QString path_;
};

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreatedByReading) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Data", "Save_Country", "UK"), "UK");
  EXPECT_EQ(ini.ReadInteger("Data", "JPEG_Quality", 80), 80);
  EXPECT_EQ(ini.ReadInteger("Data", "Image_Size", -1), -1);
  EXPECT_FALSE(ini.ReadBool("Data", "No_Frame", false));
  EXPECT_TRUE(ini.ReadBool("Data", "No_Frame", true));
  EXPECT_TRUE(ini.ReadSections().isEmpty());
  EXPECT_FALSE(ini.SectionExists("Data"));
  // Erasing from a file that does not exist must neither throw nor create it; the next line checks
  // the latter.
  ini.EraseSection("UK");
  EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(IniFileTest, FirstWriteCreatesTheFile) {
  TIniFile ini(path_);
  ini.WriteString("Data", "Save_Country", "UK");
  EXPECT_EQ(Get(), "[Data]\nSave_Country=UK\n");
  EXPECT_EQ(ini.ReadSections(), QStringList{"Data"});
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreLetterCase) {
  Put("[Uk]\nfRAMwidth=40\nMIN = 31\n[usa]\nFramWidth=51\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("UK", "FramWidth", 35), 40);
  EXPECT_EQ(ini.ReadInteger("uk", "framwidth", 35), 40);
  EXPECT_EQ(ini.ReadInteger("uK", "Min", 29), 31);
  EXPECT_EQ(ini.ReadInteger("USA", "FRAMWIDTH", 35), 51);
  EXPECT_EQ(ini.ReadInteger("UK", "Max", 34), 34);      // missing key: its default
  EXPECT_EQ(ini.ReadInteger("France", "Min", 29), 29);  // missing section: its default
  EXPECT_TRUE(ini.SectionExists("usA"));
  // Names match whole: "US" is only the beginning of "usa".
  EXPECT_FALSE(ini.SectionExists("US"));
}

TEST_F(IniFileTest, SectionsAreListedInFileOrderDataIncluded) {
  Put("; settings\n[USA]\nMin=1\n[Data]\nJPEG_Quality=80\n[UK]\n[data]\n[Passport 2x2]\n");
  // Lookups treat "Data" and "data" as one name, but the list gives each header as it is spelled,
  // so both appear. "UK" is listed although it has no keys.
  EXPECT_EQ(TIniFile(path_).ReadSections(), (QStringList{"USA", "Data", "UK", "data", "Passport 2x2"}));
}

// Min must be 1: neither the later key in the same section (2) nor the later section of the same
// name (3) overrides it, and sections of one name are not merged for reading.
TEST_F(IniFileTest, FirstSectionAndFirstKeyOfANameWin) {
  Put("[UK]\nMin=1\nMin=2\n[uk]\nMin=3\nMax=4\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("UK", "Min", 0), 1);
  EXPECT_EQ(ini.ReadInteger("UK", "Max", 0), 0);  // only in the second "uk"
}

TEST_F(IniFileTest, BlanksAroundNamesAndValuesAreTrimmed) {
  Put("  [ UK ]  \r\n\t Min \t=\t 31 \t\r\n Note =  two words  \r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadSections(), QStringList{"UK"});
  EXPECT_EQ(ini.ReadInteger("UK", "Min", 0), 31);
  EXPECT_EQ(ini.ReadString("UK", "Note", ""), "two words");
  // The names passed in are trimmed as well, so blanks typed around them still reach the stored
  // section and key.
  EXPECT_EQ(ini.ReadString(" UK ", " Note ", ""), "two words");
}

// Space, tab, carriage return, vertical tab and form feed come off both ends. Line feed and the
// no-break space stay, so with those in front the store must find no section.
TEST_F(IniFileTest, TrimIniBlanksTrimsExactlyWhatTheStoreTrims) {
  struct Case {
    QString typed, trimmed;
  };
  const Case cases[] = {
      {" \t\r\v\fData \t\r\v\f", "Data"},
      {"  two  words ", "two  words"},
      {"   ", ""},
      // Other white space is part of the name.
      {QStringLiteral("\u00A0Data"), QStringLiteral("\u00A0Data")},
      {"\nData", "\nData"},
  };
  Put("[Data]\nSave_Country=UK\n");
  TIniFile ini(path_);
  for (const Case& c : cases) {
    EXPECT_EQ(TrimIniBlanks(c.typed).toString(), c.trimmed) << c.typed.toStdString();
    // The store addresses the section the trimmed name names.
    EXPECT_EQ(ini.SectionExists(c.typed), c.trimmed.compare("Data", Qt::CaseInsensitive) == 0)
        << c.typed.toStdString();
  }
}

TEST_F(IniFileTest, SectionNameHoldingABracketReadsBackWhole) {
  TIniFile ini(path_);
  // The header line becomes "[A [B] C]]". The name has to run to the last closing bracket of the
  // line; stopping at the first would give "A [B".
  ini.WriteInteger("A [B] C]", "Min", 7);
  EXPECT_EQ(ini.ReadSections(), QStringList{"A [B] C]"});
  EXPECT_EQ(ini.ReadInteger("a [b] c]", "Min", 0), 7);
}

// A stored text and the integer it must give. An expected kDef means that the text is no valid
// integer and the caller's default stands.
struct IntCase {
  const char* text;
  int32_t expected;
};

// Default -12345 so that a fallback can be told from a read value.
constexpr int32_t kDef = -12345;
// Hexadecimal takes the prefix $, x or 0x in either letter case: 0x50 is 5 * 16 = 80. A sign goes
// with decimal only, and "007" is decimal, not octal. Values outside 32 bits give the default
// instead of wrapping, so 0xFFFFFFFF does not become -1 and $80000000 does not become INT32_MIN.
const IntCase kIntCases[] = {
    {"0x50", 80},  {"$50", 80},   {"x50", 80},   {"X50", 80},  {"0X50", 80},
    {"$ff", 255},  {"0xFf", 255}, {"80.5", kDef}, {"", kDef},   {"+7", 7},
    {"-7", -7},    {"007", 7},    {"0", 0},       {"-0", 0},    {"2147483647", INT32_MAX},
    {"2147483648", kDef},         {"-2147483648", INT32_MIN},   {"-2147483649", kDef},
    {"99999999999999999999999", kDef},            {"$7FFFFFFF", INT32_MAX},
    {"$80000000", kDef},          {"0xFFFFFFFF", kDef},         {"+", kDef},
    {"-", kDef},   {"$", kDef},   {"0x", kDef},   {"1 2", kDef}, {"12a", kDef},
    {"-$10", kDef}, {"--1", kDef}, {"+-1", kDef}, {"abc", kDef}, {"1e3", kDef},
    {"$1g", kDef}, {" 42 ", 42},
};

TEST(ParseIniInteger, EncodingTable) {
  for (const IntCase& c : kIntCases) {
    // value_or turns "no integer" into kDef, so this test and the one that reads through a file
    // can share one table.
    EXPECT_EQ(ParseIniInteger(QString::fromUtf8(c.text)).value_or(kDef), c.expected) << "text: \"" << c.text << '"';
  }
}

TEST_F(IniFileTest, IntegersReadFromTheFileFollowTheSameTable) {
  QByteArray file = "[Data]\n";
  // Each text gets a key of its own, k0, k1 and so on, because only the first key of a name would
  // be read.
  for (size_t i = 0; i < std::size(kIntCases); ++i)
    file += "k" + QByteArray::number(static_cast<int>(i)) + "=" + kIntCases[i].text + "\n";
  Put(file);
  TIniFile ini(path_);
  for (size_t i = 0; i < std::size(kIntCases); ++i) {
    EXPECT_EQ(ini.ReadInteger("Data", "k" + QString::number(i), kDef), kIntCases[i].expected)
        << "text: \"" << kIntCases[i].text << '"';
  }
}

// All four texts give 80, by two routes: "0x50" and "$50" are read as hexadecimal, while "80.5"
// and the empty text fall back to the default of 80. The 95 at the end differs from the default
// and so shows that the stored value is used.
TEST_F(IniFileTest, JpegQualityFigures) {
  const struct {
    const char* value;
  } cases[] = {{"0x50"}, {"$50"}, {"80.5"}, {""}};
  for (const auto& c : cases) {
    Put(QByteArray("[Data]\nJPEG_Quality=") + c.value + "\n");
    EXPECT_EQ(TIniFile(path_).ReadInteger("Data", "JPEG_Quality", 80), 80) << c.value;
  }
  Put("[Data]\nJPEG_Quality=95\n");
  EXPECT_EQ(TIniFile(path_).ReadInteger("Data", "JPEG_Quality", 80), 95);
}

// A non-zero integer is true and zero is false, so "$10" (16) is true and "0x0" is false. Words
// are not integers: even "false" returns the caller's default, which is why every value is read
// with both defaults.
TEST_F(IniFileTest, BooleansReadAsIntegers) {
  const struct {
    const char* value;
    bool withFalseDefault;
    bool withTrueDefault;
  } cases[] = {
      {"1", true, true},      {"2", true, true},        {"-1", true, true},  {"0", false, false},
      {"yes", false, true},   {"true", false, true},    {"", false, true},   {"$10", true, true},
      {"0x0", false, false},  {"false", false, true},
  };
  for (const auto& c : cases) {
    Put(QByteArray("[Data]\nNo_Frame=") + c.value + "\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadBool("Data", "No_Frame", false), c.withFalseDefault) << c.value;
    EXPECT_EQ(ini.ReadBool("Data", "No_Frame", true), c.withTrueDefault) << c.value;
  }
}

TEST_F(IniFileTest, IntegersAreWrittenInPlainDecimal) {
  TIniFile ini(path_);
  ini.WriteInteger("T", "a", 0);
  ini.WriteInteger("T", "b", -1);
  // The smallest value is the edge case here, since its positive counterpart does not fit in 32
  // bits and code that negates before printing would overflow.
  ini.WriteInteger("T", "c", INT32_MIN);
  ini.WriteInteger("T", "d", INT32_MAX);
  EXPECT_EQ(Get(), "[T]\na=0\nb=-1\nc=-2147483648\nd=2147483647\n");
}

TEST_F(IniFileTest, LongValuesComeBackCutTo2047Characters) {
  TIniFile ini(path_);
  const QString exact(2047, QChar('a'));
  const QString longer = QString(2047, QChar('b')) + QStringLiteral("cdef");
  ini.WriteString("UK", "Exact", exact);
  ini.WriteString("UK", "Longer", longer);
  EXPECT_EQ(ini.ReadString("UK", "Exact", ""), exact);
  EXPECT_EQ(ini.ReadString("UK", "Longer", ""), QString(2047, QChar('b')));
  // The whole value is kept in the file; only the read is cut.
  EXPECT_TRUE(Get().contains("bcdef\n"));

  // Characters outside the basic plane count once and are never split.
  QString emoji;
  // The four UTF-8 bytes are one code point, held in a QString as two units, so 2100 of them make
  // 4200 units.
  for (int i = 0; i < 2100; ++i) emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
  ini.WriteString("UK", "Emoji", emoji);
  const QString back = ini.ReadString("UK", "Emoji", "");
  // The limit counts code points: 2047 of them are 4094 units. A cut at 2047 units would end in
  // the middle of a surrogate pair.
  EXPECT_EQ(back.size(), 2 * 2047);
  EXPECT_EQ(back, emoji.left(2 * 2047));
}

// 99-byte names take 100 bytes of the 16,384-byte buffer each; one byte is kept
// for the list's end, so after 163 names 83 bytes are left.
QByteArray Name99(int i) { return QByteArray::number(i).rightJustified(5, '0') + QByteArray(94, 'n'); }

TEST_F(IniFileTest, SectionListIsCutAtTheBufferSize) {
  const QByteArray name82 = QByteArray(82, 'q');
  const QByteArray name81 = QByteArray(81, 'r');
  // The single "a" puts each two-byte e-acute at an odd offset. Of the 82 bytes available, 1 + 40
  // * 2 = 81 hold whole characters; the 82nd would be the first half of the next one and is
  // dropped.
  const QByteArray utf8Name = "a" + QString(50, QChar(0xE9)).toUtf8();  // 101 bytes
  const struct {
    const char* what;
    QByteArray after163;         // names after the first 163
    int expectedCount;
    QByteArray expectedLast;
  } cases[] = {
      // The 164th name does not fit: cut to 82 bytes, the rest lost.
      {"cut", Name99(163) + "]\n[" + Name99(164), 164, Name99(163).left(82)},
      // 82 bytes + zero byte fill the room exactly: kept whole, but it ends the list.
      {"fills", name82 + "]\n[next", 164, name82},
      // 81 bytes leave one byte, too little for any further name.
      {"one byte left", name81 + "]\n[next", 164, name81},
      // A cut never splits a character: 82 bytes would end inside an e-acute.
      {"utf8", utf8Name + "]\n[next", 164, "a" + QString(40, QChar(0xE9)).toUtf8()},
  };
  for (const auto& c : cases) {
    QByteArray file;
    for (int i = 0; i < 163; ++i) file += "[" + Name99(i) + "]\nk=1\n";
    // The brackets added here close around after163, whose text may hold "]\n[" itself. That is
    // how one case can supply a 164th and a 165th name.
    file += "[" + c.after163 + "]\n";
    Put(file);
    const QStringList names = TIniFile(path_).ReadSections();
    // Fatal on purpose: the checks below index up to 162 and would run past the end of a shorter
    // list.
    ASSERT_EQ(names.size(), c.expectedCount) << c.what;
    EXPECT_EQ(names.first(), QString::fromUtf8(Name99(0))) << c.what;
    EXPECT_EQ(names[162], QString::fromUtf8(Name99(162))) << c.what;
    EXPECT_EQ(names.last(), QString::fromUtf8(c.expectedLast)) << c.what;
  }
}

TEST_F(IniFileTest, SectionListSkipsEmptyNamesAndSplitsAtNulBytes) {
  // The list treats a NUL byte as the end of a name, so "[B\0C]" appears as two names. Bytes is
  // needed to get that NUL into the file.
  Put(Bytes("[A]\n[]\n[B\0C]\n[D]\n"));
  EXPECT_EQ(TIniFile(path_).ReadSections(), (QStringList{"A", "B", "C", "D"}));
}

// The first write finds no [USA] and adds the header at the end of the file. The six that follow
// find the section and each put their key after the one before. No blank line is inserted before
// the new header.
TEST_F(IniFileTest, NewSectionIsAppendedWithKeysInWriteOrder) {
  Put("; templates\n[UK]\nFramWidth=35\n\n[Data]\nSave_Country=UK\n");
  TIniFile ini(path_);
  ini.WriteInteger("USA", "FramWidth", 51);
  ini.WriteInteger("USA", "FramHeight", 51);
  ini.WriteInteger("USA", "Min", 25);
  ini.WriteInteger("USA", "Max", 35);
  ini.WriteInteger("USA", "Cols", 2);
  ini.WriteInteger("USA", "Rows", 1);
  ini.WriteString("USA", "Additional", "two inches");
  EXPECT_EQ(Get(),
            "; templates\n[UK]\nFramWidth=35\n\n[Data]\nSave_Country=UK\n"
            "[USA]\nFramWidth=51\nFramHeight=51\nMin=25\nMax=35\nCols=2\nRows=1\nAdditional=two inches\n");
  EXPECT_EQ(ini.ReadSections(), (QStringList{"UK", "Data", "USA"}));
}

// Changing a value replaces only the value: the blanks around "=", the key's spelling "FramWidth",
// the comment and the CRLF endings stay although the caller writes "framwidth". An added line
// takes the CRLF ending of the file and is written without blanks, as "Max=34".
TEST_F(IniFileTest, ExistingKeyIsChangedInPlaceAndHeaderKeepsItsSpelling) {
  Put("[Uk]\r\n; chosen by hand\r\nFramWidth = 35\r\nMin=29\r\nCustom=x\r\n\r\n[Data]\r\nSave_Country=UK\r\n");
  TIniFile ini(path_);
  ini.WriteInteger("UK", "framwidth", 40);
  ini.WriteInteger("uk", "Max", 34);  // new key: after the section's last line, before the blank
  ini.WriteString("DATA", "Save_Country", "uk");
  EXPECT_EQ(Get(),
            "[Uk]\r\n; chosen by hand\r\nFramWidth = 40\r\nMin=29\r\nCustom=x\r\nMax=34\r\n\r\n"
            "[Data]\r\nSave_Country=uk\r\n");
}

TEST_F(IniFileTest, WritingTheSameValueLeavesTheFileAlone) {
  Put("[UK]\nMin = 29\n");
  QFile::setPermissions(path_, QFileDevice::ReadOwner);  // any real write would fail
  TIniFile ini(path_);
  // Only the value decides whether there is something to write. The differing letter case of "uk"
  // and "MIN" and the blanks around "=" do not count as a change.
  EXPECT_NO_THROW(ini.WriteInteger("uk", "MIN", 29));
  EXPECT_EQ(Get(), "[UK]\nMin = 29\n");
}

// Reading uses the first section of a name, but erasing removes every one. If only [A] went, the
// later [a] with z=3 would come to light in its place. A section reaches to the next header, so
// its comment and blank line go too, while "top=1" before the first header stays.
TEST_F(IniFileTest, EraseRemovesHeaderAndAllItsLines) {
  Put("top=1\n[A]\nx=1\n; about A\n\n[B]\ny=2\n[a]\nz=3\n[C]\n");
  TIniFile ini(path_);
  ini.EraseSection("a");
  EXPECT_EQ(Get(), "top=1\n[B]\ny=2\n[C]\n");
  EXPECT_EQ(ini.ReadSections(), (QStringList{"B", "C"}));
  const QByteArray before = Get();
  ini.EraseSection("Nowhere");
  EXPECT_EQ(Get(), before);
}

TEST_F(IniFileTest, OtherLinesSurviveWritesByteForByte) {
  const QByteArray head = QByteArray("\xEF\xBB\xBF; written by hand\nloose line\n[UK]\n# not a comment for us\n");
  // These bytes are not valid UTF-8, so decoding the line and encoding it again would alter it;
  // the store has to carry it over as bytes. "[broken" has no closing bracket and opens no
  // section, so the Min line after it still belongs to [UK].
  const QByteArray junk = Bytes("odd=\xC3\x28\xFF value\n[broken\n");
  Put(head + junk + "Min=29\n");
  TIniFile ini(path_);
  ini.WriteInteger("UK", "Min", 30);
  ini.WriteString("UK", "Additional", "note");
  EXPECT_EQ(Get(), head + junk + "Min=30\nAdditional=note\n");
  EXPECT_EQ(ini.ReadInteger("UK", "Min", 0), 30);
}

TEST_F(IniFileTest, RefusedWritesThrowAndLeaveTheFileUnchanged) {
  const QByteArray original = "[UK]\nMin=29\n";
  const QString missingFolderPath = dir_.filePath(QStringLiteral("gone/kadrio.ini"));
  // The read-only folder case leaves the file itself writable, yet the write must still be
  // refused. In the missing folder case the store gets another path, while the file at path_ stays
  // as a witness that nothing else was touched.
  const struct {
    const char* what;
    QString path;
    QFileDevice::Permissions filePerms;
    QFileDevice::Permissions dirPerms;
  } cases[] = {
      {"read-only file", path_, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther,
       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner},
      {"read-only folder", path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner,
       QFileDevice::ReadOwner | QFileDevice::ExeOwner},
      {"missing folder", missingFolderPath, {}, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner},
  };
  for (const auto& c : cases) {
    // The round before may have left the folder or the file read-only, and Put could not write the
    // starting content then.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFile::exists(path_)) QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Put(original);
    if (c.path == path_) {
      ASSERT_TRUE(QFile::setPermissions(path_, c.filePerms));
    }
    // The folder is restricted last, after Put and the change to the file's own rights.
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), c.dirPerms));

    TIniFile ini(c.path);
    const std::string message = "Unable to write to " + c.path.toStdString();
    for (int op = 0; op < 3; ++op) {
      try {
        if (op == 0) ini.WriteInteger("UK", "Min", 30);
        if (op == 1) ini.WriteString("USA", "Min", "25");
        if (op == 2) ini.EraseSection("UK");
        // Reached only if EraseSection returned without an error. With no file there is nothing to
        // remove, so for this one operation success is right; every other operation has to throw
        // before the ADD_FAILURE below.
        if (c.path == missingFolderPath && op == 2) continue;  // nothing there to erase
        ADD_FAILURE() << c.what << ": no error for operation " << op;
      } catch (const IniWriteError& e) {
        EXPECT_EQ(e.what(), message) << c.what;
      }
    }
    EXPECT_EQ(Get(), original) << c.what;
    // Hidden files are listed too, so that a temporary or lock file left behind by a refused write
    // would show up.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kadrio.ini"}) << c.what;
    EXPECT_EQ(WithFullStop(message), message + ".");
  }
}

TEST_F(IniFileTest, LineBreaksAndUnreadableKeysAreRefused) {
  Put("[UK]\nMin=29\n");
  TIniFile ini(path_);
  // A line break would split the entry over two lines. A key holding "=" or starting with "[" or
  // ";" could not be read back under its own name. Such input is refused before the file changes,
  // not altered to fit.
  const struct {
    QString section, key, value;
  } cases[] = {
      {"UK", "Additional", "one\ntwo"}, {"UK", "Additional", "one\rtwo"}, {"U\nK", "Min", "1"},
      {"UK", "Mi\nn", "1"},             {"UK", "a=b", "1"},               {"UK", "[x", "1"},
      {"UK", ";x", "1"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), IniWriteError) << c.key.toStdString();
  }
  EXPECT_EQ(Get(), "[UK]\nMin=29\n");
}

TEST_F(IniFileTest, NotesRoundTripOnOneLine) {
  // The note holding "[Data]" and "[Evil]" would add sections of its own if its breaks reached the
  // file unescaped. The last entry is a null QString, which compares equal to the empty text that
  // is read back.
  const QString notes[] = {
      QStringLiteral("first line\r\nsecond line"),
      QStringLiteral("unix\nbreaks\n\nand a blank"),
      QStringLiteral("C:\\photos\\new\\ and \\\\server"),
      QStringLiteral("ends with a backslash\\"),
      QStringLiteral("\\n is not a break here"),
      QStringLiteral("[Data]\nSave_Country=France\n[Evil]\nMin=1"),
      QStringLiteral("\r\r\n\n\\"),
      QString(),
  };
  TIniFile ini(path_);
  ini.WriteString("Data", "Save_Country", "UK");
  for (const QString& note : notes) {
    const QString stored = EscapeNote(note);
    EXPECT_FALSE(stored.contains(QChar('\n')) || stored.contains(QChar('\r')));
    ini.WriteString("UK", "Additional", stored);
    EXPECT_EQ(UnescapeNote(ini.ReadString("UK", "Additional", "")), note);
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Data", "UK"}));
    EXPECT_EQ(ini.ReadString("Data", "Save_Country", ""), "UK");
    // Two headers with one key each make four lines. The count stays at four through the loop
    // because each note replaces the one before on its single line.
    EXPECT_EQ(Get().count('\n'), 4);
  }
}

TEST(NoteEscapes, StoredFormAndHandWrittenText) {
  EXPECT_EQ(EscapeNote(QStringLiteral("a\r\nb\\c")), QStringLiteral("a\\r\\nb\\\\c"));
  // Only \\, \n and \r are escapes; anything else reads back as it stands.
  EXPECT_EQ(UnescapeNote(QStringLiteral("C:\\temp\\x\\")), QStringLiteral("C:\\temp\\x\\"));
  // The stored text is a, two backslashes, n, b. Escapes are taken from left to right: the pair
  // becomes one backslash and the n after it is plain. Replacing \n on its own first would wrongly
  // produce a line break.
  EXPECT_EQ(UnescapeNote(QStringLiteral("a\\\\nb")), QStringLiteral("a\\nb"));
  EXPECT_EQ(UnescapeNote(QStringLiteral("a\\nb")), QStringLiteral("a\nb"));
}

// A note goes through the store as the panel sends it: escaped, written, read with room for
// the escapes, unescaped.
QString NoteThroughTheStore(TIniFile& ini, const QString& note) {
  const QString stored = EscapeNote(note);
  // Adding 0LL passes a temporary long long, so the macro compares signed values and binds no
  // reference to the constant itself.
  EXPECT_LE(stored.size(), MaxStoredNoteLength + 0LL);
  ini.WriteString("UK", "Additional", stored);
  // Without the larger limit the read would stop at 2047 stored characters, too few for an escaped
  // note: 2047 backslashes are stored as 4094.
  return UnescapeNote(ini.ReadString("UK", "Additional", "", MaxStoredNoteLength));
}

TEST_F(IniFileTest, NotesReadBackExactlyAsTyped) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // The store trims blanks around a value, so the blanks at the ends of these notes survive only
  // because they are escaped. The fourth entry from the end is the worst case for length, since
  // each of its characters doubles.
  const QString notes[] = {
      QStringLiteral("  two leading, two trailing  "),
      QStringLiteral("\t\v\ftabs and feeds at both ends\f\v\t"),
      QStringLiteral("   "),
      QStringLiteral(" \r\n a break between blanks \n "),
      QStringLiteral(" C:\\temp\\ "),
      QStringLiteral("\\s \\t typed as text \\s"),
      QStringLiteral("inner  \t  blanks stay"),
      QString(2047, QChar('\\')),       // twice as long once escaped
      QString(2047, QChar('\n')),
      QString(2046, QChar('a')) + QStringLiteral("\\"),
      QString(2046, QChar('a')) + QStringLiteral(" "),
  };
  TIniFile ini(path_);
  for (const QString& note : notes) EXPECT_EQ(NoteThroughTheStore(ini, note), note) << note.left(40).toStdString();

  // Longer notes come back as their first 2047 characters, code points counted, never split.
  QString emojis;
  for (int i = 0; i < 2100; ++i) emojis += emoji;
  // The limit applies to the note, not to its stored form. In the second case 2046 letters and the
  // carriage return make 2047, so the line feed is dropped even though the two form one break.
  const struct {
    QString note, back;
  } cut[] = {
      {QString(3000, QChar('\\')), QString(2047, QChar('\\'))},
      {QString(2046, QChar('x')) + QStringLiteral("\r\n"), QString(2046, QChar('x')) + QStringLiteral("\r")},
      {QString(2047, QChar('y')) + QStringLiteral("   "), QString(2047, QChar('y'))},
      {emojis, emojis.left(2 * 2047)},
  };
  for (const auto& c : cut) EXPECT_EQ(NoteThroughTheStore(ini, c.note), c.back) << c.note.left(40).toStdString();
}

// U+FEFF starting a name or a value is a character like any other there; only the file's first
// bytes can be a byte order mark.
TEST_F(IniFileTest, ALeadingZeroWidthNoBreakSpaceReadsBackWhole) {
  // In UTF-8 this character is EF BB BF, the same three bytes as a byte order mark. Code that
  // skipped a mark at the start of each piece it decodes would lose it from names and values.
  const QChar mark(0xFEFF);
  Put(Bytes("\xEF\xBB\xBF[UK]\nMin=1\n"));
  TIniFile ini(path_);
  const QString name = QString(mark) + QStringLiteral("USA");
  ini.WriteInteger(name, QStringLiteral("Rows"), 7);
  ini.WriteString(QStringLiteral("UK"), QStringLiteral("Note"), QString(mark) + QStringLiteral("x"));
  EXPECT_EQ(ini.ReadSections(), QStringList({QStringLiteral("UK"), name}));
  EXPECT_EQ(ini.ReadInteger(name, QStringLiteral("Rows"), 0), 7);
  // The mark is part of the name, so plain "USA" is a different section that does not exist here,
  // and the default comes back.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("USA"), QStringLiteral("Rows"), 0), 0);
  EXPECT_EQ(ini.ReadString(QStringLiteral("UK"), QStringLiteral("Note"), QString()), QString(mark) + QStringLiteral("x"));
  const QString note = QString(2, mark) + QStringLiteral("]\r\nMin = 29 \r`\n[Na]");
  EXPECT_EQ(NoteThroughTheStore(ini, note), note);
  EXPECT_TRUE(Get().startsWith("\xEF\xBB\xBF[UK]\n"));
}

TEST(NoteEscapes, BlanksAreEscapedOnlyAtTheEnds) {
  // The first space and the last tab are at the ends and get escapes; the space between a and b is
  // safe from trimming and stays as it is.
  EXPECT_EQ(EscapeNote(QStringLiteral(" a b\t")), QStringLiteral("\\sa b\\t"));
  // In a text of nothing but blanks each one counts as being at an end, so all three are escaped.
  EXPECT_EQ(EscapeNote(QStringLiteral("\v \f")), QStringLiteral("\\v\\s\\f"));
  EXPECT_EQ(EscapeNote(QStringLiteral(" \r ")), QStringLiteral("\\s\\r\\s"));
  // Written by hand, without escapes: blank escapes inside the text keep their letters.
  EXPECT_EQ(UnescapeNote(QStringLiteral("C:\\temp\\sub\\file")), QStringLiteral("C:\\temp\\sub\\file"));
  EXPECT_EQ(UnescapeNote(QStringLiteral("a\\sb\\tc")), QStringLiteral("a\\sb\\tc"));
  EXPECT_EQ(UnescapeNote(QStringLiteral("\\sa\\s")), QStringLiteral(" a "));
  // The stored text is two backslashes and an s. The pair is consumed as one backslash, so the s
  // stays a letter and no space appears.
  EXPECT_EQ(UnescapeNote(QStringLiteral("\\\\s")), QStringLiteral("\\s"));
  EXPECT_EQ(UnescapeNote(QStringLiteral("\\q\\")), QStringLiteral("\\q\\"));
}

TEST_F(IniFileTest, AStoredNoteCutInsideAnEscapeNeverShowsHalfOfIt) {
  // Edited by hand beyond what Save writes: 5000 escaped backslashes. The read stops inside
  // an escape; the note is still 2047 backslashes, no more.
  QByteArray line = "[UK]\nAdditional=";
  for (int i = 0; i < 5000; ++i) line += "\\\\";
  Put(line + "\n");
  TIniFile ini(path_);
  EXPECT_EQ(UnescapeNote(ini.ReadString("UK", "Additional", "", MaxStoredNoteLength)), QString(2047, QChar('\\')));
  // Two neighbouring limits, one odd and one even: with pairs of backslashes from start to end,
  // one of the two reads stops after half a pair. The result must be the same for both.
  EXPECT_EQ(UnescapeNote(ini.ReadString("UK", "Additional", "", MaxStoredNoteLength + 1)), QString(2047, QChar('\\')));
  // Other values keep the store's own cut.
  EXPECT_EQ(ini.ReadString("UK", "Additional", "").size(), 2047);
}

TEST_F(IniFileTest, BinaryJunkReadsAsDefaults) {
  QByteArray junk;
  // A fixed seed gives the same junk on every run, so a failure can be repeated. The top byte is
  // used below because the low bits of such a generator repeat after short periods.
  uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    junk += static_cast<char>(seed >> 24);
  }
  Put(junk);
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Data", "JPEG_Quality", 80), 80);
  EXPECT_EQ(ini.ReadString("UK", "Additional", "none"), "none");
  // Empty names are skipped, so each listed name takes at least two bytes, one character and its
  // zero. With one byte kept for the end of the list, the count stays below half the buffer.
  EXPECT_LT(ini.ReadSections().size(), TIniFile::SectionListBufferSize / 2);
  // A write keeps the junk and adds the key at the end.
  ini.WriteInteger("Data", "JPEG_Quality", 90);
  EXPECT_EQ(ini.ReadInteger("Data", "JPEG_Quality", 80), 90);
  EXPECT_TRUE(Get().startsWith(junk.left(1000)));
}

TEST_F(IniFileTest, NulBytesEndAValue) {
  // The literal is split after "\0" because "\05" would be read as a single octal escape, the
  // character with code 5, and not as a NUL followed by the digit 5.
  Put(Bytes("[Data]\nJPEG_Quality=7\0" "5\nImage_Size=\0" "99\nSave_Country=Fr\0ance\n"));
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Data", "JPEG_Quality", 80), 7);
  // The NUL comes first, so the value is empty and the default applies; the 99 behind it is not
  // looked at.
  EXPECT_EQ(ini.ReadInteger("Data", "Image_Size", -1), -1);
  EXPECT_EQ(ini.ReadString("Data", "Save_Country", "UK"), "Fr");
}

TEST_F(IniFileTest, InvalidUtf8DoesNotHarm) {
  Put("[\xFF\xFE\xC3]\n\xC3\x28=\xE2\x82\n[UK]\nAdditional=caf\xC3\xA9 \xFF!\n");
  TIniFile ini(path_);
  ASSERT_EQ(ini.ReadSections().size(), 2);
  EXPECT_EQ(ini.ReadSections()[1], "UK");
  // The stray FF byte comes back as one replacement character, U+FFFD, which is EF BF BD in UTF-8.
  // The valid text around it is unharmed.
  EXPECT_EQ(ini.ReadString("UK", "Additional", ""), QString::fromUtf8("caf\xC3\xA9 \xEF\xBF\xBD!"));
}

TEST_F(IniFileTest, MegabyteLinesAreReadWithoutHarm) {
  const QByteArray big(1024 * 1024, 'x');
  // Three long lines of different kinds: a value, a header without its closing bracket and a line
  // without "=". Neither of the last two ends [Data], so JPEG_Quality after them must still be
  // found there.
  Put("[Data]\nNote=" + big + "\n[" + big + "\n" + big + "\nJPEG_Quality=90\n[UK]\nMin=30\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("Data", "Note", ""), QString(2047, QChar('x')));
  EXPECT_EQ(ini.ReadInteger("Data", "JPEG_Quality", 80), 90);
  EXPECT_EQ(ini.ReadInteger("UK", "Min", 29), 30);
  EXPECT_EQ(ini.ReadSections(), (QStringList{"Data", "UK"}));
}

TEST_F(IniFileTest, OversizedFileReadsAsEmptyAndIsNotRewritten) {
  Put("[Data]\nJPEG_Quality=90\n[UK]\nMin=30\n");
  {
    QFile f(path_);
    // Growing the file leaves its readable first lines in place. The defaults below therefore come
    // from the size check and not from missing keys. The inner scope closes the file before the
    // store opens it.
    ASSERT_TRUE(f.resize(50 * 1024 * 1024));
  }
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Data", "JPEG_Quality", 80), 80);
  EXPECT_EQ(ini.ReadInteger("UK", "Min", 29), 29);
  EXPECT_TRUE(ini.ReadSections().isEmpty());
  // Since the file reads as empty, a write that went ahead would replace its whole content with
  // the one new key. Refusing keeps what is there.
  EXPECT_THROW(ini.WriteInteger("UK", "Min", 31), IniWriteError);
  EXPECT_THROW(ini.EraseSection("UK"), IniWriteError);
  EXPECT_EQ(QFileInfo(path_).size(), 50 * 1024 * 1024);

  // Just within the limit it is still read.
  QFile f(path_);
  // Shrinks the file to exactly the limit, which still counts as within it. The same TIniFile
  // object then returns 90, so it does not hold on to the earlier result.
  ASSERT_TRUE(f.resize(TIniFile::MaxFileSize));
  EXPECT_EQ(ini.ReadInteger("Data", "JPEG_Quality", 80), 90);
}

TEST_F(IniFileTest, AFolderInPlaceOfTheFileReadsAsEmptyAndRefusesWrites) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("kadrio.ini")));
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Data", "JPEG_Quality", 80), 80);
  EXPECT_THROW(ini.WriteInteger("Data", "JPEG_Quality", 90), IniWriteError);
  EXPECT_TRUE(QFileInfo(path_).isDir());
}

// Two writers and a reader at the same time: every read sees a whole file,
// and the file ends whole, holding each writer's last value or an earlier one.
TEST_F(IniFileTest, ConcurrentSavesLeaveOneWholeFile) {
  QByteArray file;
  // Longer than the read limit, so a sound read always gives 2047 characters, while a missing
  // section or key gives 0 and a shortened value may give fewer.
  const QByteArray longValue(3000, 'v');
  for (int i = 0; i < 20; ++i) file += "[S" + QByteArray::number(i) + "]\nv=" + longValue + "\n";
  Put(file);
  constexpr int kRounds = 60;
  std::atomic<int> badReads{0};
  std::atomic<bool> done{false};
  auto writer = [this](const QString& section) {
    // Each thread has a TIniFile of its own; the threads share only the file on disk.
    TIniFile ini(path_);
    for (int i = 1; i <= kRounds; ++i) ini.WriteInteger(section, "n", i);
  };
  std::thread reader([&] {
    TIniFile ini(path_);
    while (!done) {
      // S19 is the last of the twenty starting sections, behind about 57,000 bytes of others, so a
      // file seen half written would most likely lack it.
      if (ini.ReadString("S19", "v", "").size() != 2047) ++badReads;
      if (ini.ReadSections().size() < 20) ++badReads;
    }
  });
  std::thread a(writer, QStringLiteral("A"));
  std::thread b(writer, QStringLiteral("B"));
  a.join();
  b.join();
  // Set only after both writers have ended, so the reader can go on checking while they save.
  done = true;
  reader.join();
  EXPECT_EQ(badReads, 0);
  TIniFile ini(path_);
  const QStringList names = ini.ReadSections();
  // A writer that read the file before the other saved may put back a version without the other's
  // section. At least one of A and B must be there, which makes 21 or 22 sections in all.
  ASSERT_GE(names.size(), 21);
  EXPECT_LE(names.size(), 22);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ini.ReadString("S" + QString::number(i), "v", "").size(), 2047);
  // The earlier of the two final saves may be undone by the other writer, so the two counters can
  // differ. Only the larger one is certain to be 60.
  const int last = std::max(ini.ReadInteger("A", "n", 0), ini.ReadInteger("B", "n", 0));
  EXPECT_EQ(last, kRounds);  // whichever saved last kept its final value
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kadrio.ini"});
}

TEST(SettingsPath, ExtensionIsReplacedByIni) {
  // Only the last dot of the file name counts: "kadrio.tar.gz" loses just ".gz", and the dot in
  // the folder "kadrio.d" is ignored. A dot that starts the name marks no extension, so ".kadrio"
  // gets ".ini" added, while a dot at the end is replaced.
  const struct {
    const char* program;
    const char* settings;
  } cases[] = {
      {"/opt/kadrio/kadrio", "/opt/kadrio/kadrio.ini"},
      {"/opt/kadrio.d/kadrio", "/opt/kadrio.d/kadrio.ini"},
      {"/opt/kadrio/Kadrio.exe", "/opt/kadrio/Kadrio.ini"},
      {"/opt/kadrio/kadrio.tar.gz", "/opt/kadrio/kadrio.tar.ini"},
      {"/opt/kadrio/.kadrio", "/opt/kadrio/.kadrio.ini"},
      {"/opt/kadrio/kadrio.", "/opt/kadrio/kadrio.ini"},
      {"kadrio", "kadrio.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsPathFor(c.program), c.settings) << c.program;
}

TEST(SettingsPath, WorkedOutOnEachCallWithATestOverride) {
  const QString own = SettingsFilePath();
  EXPECT_EQ(own, SettingsPathFor(QCoreApplication::applicationFilePath()));
  EXPECT_TRUE(own.endsWith(QStringLiteral("/test_inifile.ini"))) << own.toStdString();
  SetSettingsPathOverride(QStringLiteral("/tmp/elsewhere/k.ini"));
  EXPECT_EQ(SettingsFilePath(), "/tmp/elsewhere/k.ini");
  // The override outlasts the call that sets it, so it has to be cleared here. Otherwise later
  // code in the same program would go on using the other path.
  SetSettingsPathOverride(QString());
  EXPECT_EQ(SettingsFilePath(), own);
}

}  // namespace
}  // namespace kadrio
