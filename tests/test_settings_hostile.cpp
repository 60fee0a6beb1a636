// Hostile Settings files met by the program's own sequences of calls: the
// reads of the settings load and the writes of a Save, on files of junk,
// megabyte lines and any encoding; names and notes in any encoding through a
// Save and the next start; and two real processes saving at the same moment.
// (The store's single calls on such content are covered by test_inifile.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <set>
#include <string>

#include "settings/IniFile.h"
#include "platform/errors.h"

namespace kadrio {
namespace {

template <size_t N>
QByteArray Bytes(const char (&s)[N]) {
  return QByteArray(s, N - 1);
}

const char* const kIntegerKeys[] = {"FramWidth", "FramHeight", "Min", "Max", "Cols", "Rows"};

struct Template {
  int32_t values[6] = {35, 45, 29, 34, 4, 2};
  QString note;
  bool operator==(const Template& o) const {
    return std::equal(std::begin(values), std::end(values), std::begin(o.values)) && note == o.note;
  }
};

// The writes of the "Save" button, in its order.
void SaveTemplate(TIniFile& ini, const QString& name, const Template& t) {
  for (int i = 0; i < 6; ++i) ini.WriteInteger(name, QString::fromLatin1(kIntegerKeys[i]), t.values[i]);
  ini.WriteString(name, QStringLiteral("Additional"), EscapeNote(t.note));
}

// The reads of loading a template, with its defaults.
Template LoadTemplate(const TIniFile& ini, const QString& name) {
  Template t;
  const Template defaults;
  for (int i = 0; i < 6; ++i)
    t.values[i] = ini.ReadInteger(name, QString::fromLatin1(kIntegerKeys[i]), defaults.values[i]);
  t.note = UnescapeNote(ini.ReadString(name, QStringLiteral("Additional"), QString()));
  return t;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray Junk(int size, uint32_t seed) {
  QByteArray junk(size, '\0');
  for (int i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    junk[i] = char(seed >> 24);
  }
  return junk;
}

class SettingsHostile : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  QString path_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("kadrio.ini"));
  }
};

// A Save into a hostile file changes only the saved section's keys: every
// other byte of the file stays, and every other template still loads as before.
TEST_F(SettingsHostile, ASaveIntoAHostileFileLosesNothingElse) {
  const QByteArray others = "[France]\nFramWidth=35\nFramHeight=45\nAdditional=deux\\nlignes\n";
  struct Case {
    const char* what;
    QByteArray before;  // stands before the saved section
    QByteArray after;   // stands after it
  } cases[] = {
      {"binary junk", Junk(20000, 7).replace('[', '(') + "\n", Junk(3000, 9).replace('[', '(') + "\n"},
      {"a megabyte line", QByteArray(1024 * 1024, 'm') + "\n", "x=" + QByteArray(1024 * 1024, 'y') + "\n"},
      {"Latin-1 bytes", Bytes("[Espa\xF1" "a]\nAdditional=ni\xF1o\n"), Bytes("; caf\xE9\n")},
      {"NUL bytes", Bytes("[A\0B]\nMin=1\0" "2\n"), Bytes("Max=\0\n")},
      {"CR LF ends and a byte-order mark", Bytes("\xEF\xBB\xBF[Data]\r\nJPEG_Quality=90\r\n"), Bytes("[End]\r\nx=1\r\n")},
      {"a header without its bracket", Bytes("[Open\nMin=3\n"), Bytes("[\n=\n]\n")},
  };
  Template saved;
  saved.values[0] = 50;
  saved.values[5] = -3;
  saved.note = QStringLiteral("two\nlines and a \\ backslash");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray section = "[UK]\nFramWidth=1\nOdd=\xFF\n";
    // What follows stands in a section of its own, so the saved keys go before it.
    const QByteArray after = "[After]\n" + c.after;
    WriteAll(path_, c.before + others + section + after);
    TIniFile ini(path_);
    const Template france = LoadTemplate(ini, QStringLiteral("France"));
    EXPECT_EQ(france.note, QStringLiteral("deux\nlignes"));
    SaveTemplate(ini, QStringLiteral("UK"), saved);
    EXPECT_TRUE(LoadTemplate(ini, QStringLiteral("UK")) == saved);
    EXPECT_TRUE(LoadTemplate(ini, QStringLiteral("France")) == france);
    // Byte for byte: only the saved section's lines changed, and only by the keys written.
    const QByteArray now = ReadAll(path_);
    ASSERT_TRUE(now.startsWith(c.before + others + "[UK]\nFramWidth=50\nOdd=\xFF\n")) << c.what;
    EXPECT_TRUE(now.endsWith(after)) << c.what;
  }
}

// Names and notes in any encoding come back unchanged after a Save and the
// reads of the next start; names hand-written in other encodings still load.
TEST_F(SettingsHostile, NamesAndNotesInAnyEncodingSurviveASaveAndARestart) {
  const QString names[] = {
      QStringLiteral("UK"),
      QString::fromUtf8("\xC4\x8C" "esko"),                       // Czech
      QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"),              // Japanese
      QString::fromUtf8("\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F"),  // Russian
      QString::fromUtf8("\xF0\x9F\x93\xB7 photo"),                // outside the basic plane
      QString::fromUtf8("e\xCC\x81t\xC3\xA9"),                    // combining accent, then a composed one
      QStringLiteral("a]b"),
      QStringLiteral("Name with = and ; inside"),
  };
  const QString notes[] = {
      QString::fromUtf8("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n\xE4\xBD\xA0\xE5\xA5\xBD"),
      QString::fromUtf8("\xF0\x9F\x98\x80\r\n\\n stays"),
      QString(2047, QChar(0x00E9)),
      QStringLiteral("tab\tinside"),
  };
  TIniFile ini(path_);
  int n = 0;
  for (const QString& name : names) {
    Template t;
    t.values[0] = 100 + n;
    t.note = notes[n % std::size(notes)];
    SCOPED_TRACE(name.toStdString());
    SaveTemplate(ini, name, t);
    ++n;
  }
  // The next start: the list, then each template.
  TIniFile again(path_);
  QStringList expected;
  for (const QString& name : names) expected << name;
  EXPECT_EQ(again.ReadSections(), expected);
  n = 0;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const Template t = LoadTemplate(again, name);
    EXPECT_EQ(t.values[0], 100 + n);
    EXPECT_EQ(t.note, notes[n % std::size(notes)]);
    ++n;
  }
  // Hand-written names in Latin-1 bytes, and one holding a NUL: the list shows
  // them as read, and a template chosen from the list loads its own keys.
  WriteAll(path_, Bytes("[Fran\xE7" "e]\nFramWidth=41\nAdditional=caf\xE9\n[Ze\0ro]\nFramWidth=42\n"));
  const QStringList listed = again.ReadSections();
  ASSERT_EQ(listed.size(), 3);
  EXPECT_EQ(listed[0], QString::fromUtf8("Fran\xEF\xBF\xBD" "e"));
  EXPECT_EQ(listed[1], QStringLiteral("Ze"));
  EXPECT_EQ(listed[2], QStringLiteral("ro"));
  const Template france = LoadTemplate(again, listed[0]);
  EXPECT_EQ(france.values[0], 41);
  EXPECT_EQ(france.note, QString::fromUtf8("caf\xEF\xBF\xBD"));
  // Saving under the name as listed changes that section, and adds none.
  Template changed = france;
  changed.values[1] = 60;
  SaveTemplate(again, listed[0], changed);
  EXPECT_EQ(again.ReadSections().size(), 3);
  EXPECT_TRUE(LoadTemplate(again, listed[0]) == changed);
  EXPECT_TRUE(ReadAll(path_).startsWith(Bytes("[Fran\xE7" "e]\nFramWidth=41\nAdditional=caf\xEF\xBF\xBD\nFramHeight=60\n")))
      << ReadAll(path_).toStdString();
}

// ---------------------------------------------------------------- two processes

constexpr int kFillerSections = 40;
constexpr int kWrites = 80;

// The value a writer puts into its template's note on its i-th save: long
// enough that a torn file would show, and checkable on its own.
QByteArray WriterNote(char writer, int i) {
  const QByteArray head = QByteArray(1, writer) + QByteArray::number(i) + ':';
  return head + QByteArray(1500 - head.size(), char('a' + i % 26));
}

bool NoteIsWhole(const QByteArray& v) {
  const qsizetype colon = v.indexOf(':');
  if (v.size() != 1500 || colon < 2 || (v[0] != 'A' && v[0] != 'B')) return false;
  bool ok = false;
  const int i = v.mid(1, colon - 1).toInt(&ok);
  return ok && v == WriterNote(v[0], i);
}

// Whole and valid: ends with a line break, every line a header or a key, the
// filler sections all there in order with their values, and one note of
// one writer in section "UK".
bool FileIsWhole(const QByteArray& file, std::string* why) {
  if (file.isEmpty() || !file.endsWith('\n')) return *why = "not ended by a line break", false;
  const QList<QByteArray> lines = file.left(file.size() - 1).split('\n');
  int filler = 0, notes = 0;
  QByteArray section;
  for (const QByteArray& line : lines) {
    if (line.startsWith('[') && line.endsWith(']')) {
      section = line.mid(1, line.size() - 2);
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) return *why = "a line that is neither header nor key: " + line.left(40).toStdString(), false;
    const QByteArray key = line.left(eq), value = line.mid(eq + 1);
    if (section.startsWith('F')) {
      if (section != "F" + QByteArray::number(filler) || key != "v" || value != QByteArray(200, 'f'))
        return *why = "filler section " + section.toStdString() + " damaged", false;
      ++filler;
    } else if (section == "UK" && key == "Additional") {
      if (!NoteIsWhole(value)) return *why = "a torn note: " + value.left(40).toStdString(), false;
      ++notes;
    }
  }
  if (filler != kFillerSections) return *why = "filler sections missing", false;
  if (notes != 1) return *why = "no single note", false;
  return true;
}

TEST_F(SettingsHostile, TwoProcessesSavingAtOnceLeaveOneWholeFileAtEveryMoment) {
  QByteArray start;
  for (int i = 0; i < kFillerSections; ++i) start += "[F" + QByteArray::number(i) + "]\nv=" + QByteArray(200, 'f') + "\n";
  start += "[UK]\nAdditional=" + WriterNote('A', 0) + "\n";
  WriteAll(path_, start);

  pid_t children[2] = {-1, -1};
  for (int w = 0; w < 2; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child saves a whole template again and again, then leaves at once.
      int failures = 0;
      try {
        TIniFile ini(path_);
        const char writer = w == 0 ? 'A' : 'B';
        for (int i = 1; i <= kWrites; ++i) {
          ini.WriteString(QStringLiteral("UK"), QStringLiteral("Additional"), QString::fromLatin1(WriterNote(writer, i)));
          for (int k = 0; k < 6; ++k) ini.WriteInteger(QStringLiteral("UK"), QString::fromLatin1(kIntegerKeys[k]), i);
        }
      } catch (...) {
        failures = 1;
      }
      _exit(failures);
    }
    children[w] = pid;
  }
  // Meanwhile this process reads the file as it stands, again and again,
  // until both writers have finished.
  int reads = 0, bad = 0, running = 2;
  std::string firstProblem;
  int status[2] = {-1, -1};
  while (running > 0) {
    const QByteArray now = ReadAll(path_);
    ++reads;
    std::string why;
    if (!FileIsWhole(now, &why)) {
      if (firstProblem.empty()) firstProblem = why;
      ++bad;
    }
    for (int w = 0; w < 2; ++w) {
      if (children[w] > 0 && waitpid(children[w], &status[w], WNOHANG) == children[w]) {
        children[w] = -1;
        --running;
      }
    }
  }
  for (int w = 0; w < 2; ++w) {
    ASSERT_TRUE(WIFEXITED(status[w]));
    EXPECT_EQ(WEXITSTATUS(status[w]), 0) << "writer " << w << " met an error";
  }
  EXPECT_GT(reads, 0);
  EXPECT_EQ(bad, 0) << "of " << reads << " reads; first: " << firstProblem;
  std::string why;
  const QByteArray end = ReadAll(path_);
  EXPECT_TRUE(FileIsWhole(end, &why)) << why;
  // Each save is a whole-file update of one key, so the last update of all
  // (a writer's final "Rows") is there, and every other key holds a value
  // that one writer or the other saved.
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("UK"), QStringLiteral("Rows"), 0), kWrites);
  for (const char* key : kIntegerKeys) {
    const int32_t v = ini.ReadInteger(QStringLiteral("UK"), QString::fromLatin1(key), 0);
    EXPECT_TRUE(v >= 1 && v <= kWrites) << key << " " << v;
  }
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kadrio.ini")});
}

}  // namespace
}  // namespace kadrio
