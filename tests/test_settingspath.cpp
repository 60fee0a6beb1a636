// Where the Settings file lives: beside a writable program, else in the configuration folder,
// made from the shipped copy once and never replaced. Uses temporary folders only.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "settings/SettingsPath.h"

namespace kadrio {
namespace {

// Builds a small installation in a temporary folder, asks LocateSettingsFile and LocateSettings
// where the settings belong, and checks the path, the bytes and the reported problem. SetUp writes
// the shipped file under share and leaves the configuration folder absent, so a test can see
// whether a lookup makes it. ReadOnly picks the branch under test, beside the program or in the
// configuration folder, so it has to run before the lookup. The last test drives ConfigurationHome
// through the environment and puts the variable back.
class SettingsLocation : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString program, config, shared;

  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // QFile makes no missing folders, so both must exist before anything is written into them.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("prefix/bin")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("prefix/share/kadrio")));
    program = root.filePath(QStringLiteral("prefix/bin/kadrio"));
    config = root.filePath(QStringLiteral("home/.config"));
    shared = SharedSettingsCopy(root.filePath(QStringLiteral("prefix/bin")));
    Write(shared, "[Data]\nSave_Country=ICAO\n[ICAO]\nFramWidth=35\n");
  }
  // Runs before root is destroyed: without the write bit, the temporary folder's own clean-up
  // could not delete entries inside bin.
  void TearDown() override { ReadOnly(false); }

  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE needs a function returning void; a failure marks the test failed but leaves only
    // this helper.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QByteArray Read(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so tests that expect no file ask for its
    // existence instead of comparing bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The program's folder without any write permission bit, as a system folder is for a user.
  void ReadOnly(bool on) {
    const QString bin = root.filePath(QStringLiteral("prefix/bin"));
    // The execute bits stay set in both modes because a folder without them cannot be entered;
    // only the write bit decides whether a file can be created there.
    QFile::setPermissions(bin, on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther
                                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QString OwnCopy() const { return config + QStringLiteral("/kadrio/kadrio.ini"); }
};

TEST_F(SettingsLocation, SharedCopyIsUnderShareBesideTheProgramsFolder) {
  EXPECT_EQ(shared, root.filePath(QStringLiteral("prefix/share/kadrio/kadrio.ini")));
}

TEST_F(SettingsLocation, WritableFolderKeepsTheFileBesideTheProgram) {
  EXPECT_EQ(LocateSettingsFile(program, config, shared), program + QStringLiteral(".ini"));
  EXPECT_FALSE(QFileInfo::exists(config));
}

TEST_F(SettingsLocation, UnwritableFolderCopiesTheShippedFileOnce) {
  ReadOnly(true);
  EXPECT_FALSE(FolderIsWritable(root.filePath(QStringLiteral("prefix/bin"))));
  EXPECT_EQ(LocateSettingsFile(program, config, shared), OwnCopy());
  EXPECT_EQ(Read(OwnCopy()), Read(shared));
  EXPECT_TRUE(QFileInfo(OwnCopy()).permissions() & QFileDevice::WriteOwner);
  // The user's changes survive every later start, and a changed shipped file does not replace them.
  Write(OwnCopy(), "[Data]\nSave_Country=Mine\n");
  // The shipped file now differs from both the first copy and the user's text, so a second copy
  // would show up as "Other".
  Write(shared, "[Data]\nSave_Country=Other\n");
  EXPECT_EQ(LocateSettingsFile(program, config, shared), OwnCopy());
  EXPECT_EQ(Read(OwnCopy()), "[Data]\nSave_Country=Mine\n");
}

TEST_F(SettingsLocation, ExistingFileInTheConfigurationFolderIsKept) {
  ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/kadrio")));
  Write(OwnCopy(), "[Data]\nJPEG_Quality=70\n");
  ReadOnly(true);
  EXPECT_EQ(LocateSettingsFile(program, config, shared), OwnCopy());
  EXPECT_EQ(Read(OwnCopy()), "[Data]\nJPEG_Quality=70\n");
}

TEST_F(SettingsLocation, WithoutAShippedCopyNothingIsMade) {
  ASSERT_TRUE(QFile::remove(shared));
  ReadOnly(true);
  EXPECT_EQ(LocateSettingsFile(program, config, shared), OwnCopy());
  // The path is returned even though no file is there: the location depends on the folder, not on
  // a successful copy.
  EXPECT_FALSE(QFileInfo::exists(OwnCopy()));
}

TEST_F(SettingsLocation, WritableFolderWithoutAFileStartsFromTheInstalledCopy) {
  // The namespace is spelled out because the fixture has the same name as the result type and
  // would be found first inside the test body.
  const kadrio::SettingsLocation where = LocateSettings(program, config, shared);
  EXPECT_EQ(where.path, program + QStringLiteral(".ini"));
  EXPECT_TRUE(where.problem.isEmpty()) << where.problem.toStdString();
  EXPECT_EQ(Read(where.path), Read(shared));
  EXPECT_TRUE(QFileInfo(where.path).permissions() & QFileDevice::WriteOwner);
  // A file already beside the program is the user's and is never replaced.
  Write(where.path, "[Data]\nSave_Country=Mine\n");
  EXPECT_TRUE(LocateSettings(program, config, shared).problem.isEmpty());
  EXPECT_EQ(Read(where.path), "[Data]\nSave_Country=Mine\n");
}

TEST_F(SettingsLocation, WritableFolderWithoutAnInstalledCopyIsLeftToTheFirstWrite) {
  // A build folder: no share/ beside it, and the file is made when something is saved.
  ASSERT_TRUE(QFile::remove(shared));
  const kadrio::SettingsLocation where = LocateSettings(program, config, shared);
  EXPECT_EQ(where.path, program + QStringLiteral(".ini"));
  EXPECT_TRUE(where.problem.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(where.path));
}

TEST_F(SettingsLocation, AUserCopyThatCannotBeMadeIsReported) {
  ReadOnly(true);
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"no installed copy", [&] { ASSERT_TRUE(QFile::remove(shared)); }, "the installed copy is missing"},
      {"configuration home is a file",
       [&] {
         ASSERT_TRUE(QDir().mkpath(QFileInfo(config).absolutePath()));
         Write(config, "not a folder");
       },
       "cannot be made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp can run again while bin is still read-only: mkpath accepts folders that exist, and the
    // shipped file is rewritten under share, outside bin.
    SetUp();  // a fresh installed copy each time
    ReadOnly(true);
    // Has to follow SetUp, which would otherwise put back the shipped file that the first case
    // removes.
    c.prepare();
    const kadrio::SettingsLocation where = LocateSettings(program, config, shared);
    // Even on failure the path names the user's copy, and the reason travels separately in
    // problem.
    EXPECT_EQ(where.path, OwnCopy());
    EXPECT_TRUE(where.problem.contains(QString::fromLatin1(c.says))) << where.problem.toStdString();
    EXPECT_TRUE(where.problem.contains(QStringLiteral("no templates"))) << where.problem.toStdString();
    EXPECT_FALSE(QFileInfo(OwnCopy()).isFile());
    // Clears away the plain file that blocked the configuration folder; where there is none, the
    // failed removal is ignored.
    QFile::remove(config);
  }
}

TEST(SettingsLocationRule, ConfigurationHomeFollowsXdgConfigHome) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  // qgetenv gives an empty array both for an unset and for an empty variable, so the difference is
  // kept here.
  const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/somewhere/conf");
  EXPECT_EQ(ConfigurationHome(), QStringLiteral("/somewhere/conf"));
  qputenv("XDG_CONFIG_HOME", "relative/conf");  // not absolute: ignored
  EXPECT_EQ(ConfigurationHome(), QDir::homePath() + QStringLiteral("/.config"));
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ConfigurationHome(), QDir::homePath() + QStringLiteral("/.config"));
  // The variable is unset by now, so a process that started without it needs nothing restored.
  if (had) qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
}  // namespace kadrio
