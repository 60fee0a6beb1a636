// The two programs asked for their help and version on the command line: each answers on
// stdout and ends at once with status 0, without opening a window. The window program is run
// with the X11 platform and no display, so reaching the application object would fail loudly.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include "Version.h"

#if !defined(KADRIO_APP) || !defined(KADRIO_CLI)
#error "KADRIO_APP and KADRIO_CLI must name the programs"
#endif

namespace {

struct Outcome {
  int code = -1;
  QString out;
  QString err;
};

Outcome Start(const QString& program, const QStringList& args, const QString& platform) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not end";
    return {};
  }
  return Outcome{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
             QString::fromUtf8(p.readAllStandardError())};
}

struct Case {
  const char* program;
  QStringList args;
  QString expectedStart;  // the beginning of stdout
};

QString Version(const char* name) { return QString::fromLatin1(name) + " " + QString::fromLatin1(kadrio::kVersion) + "\n"; }

}  // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutAWindow) {
  const QString usageApp = QStringLiteral("Usage: kadrio [OPTION]... [FILE]\n");
  const QString usageCli = QStringLiteral("Usage: kadrio-cli COMMAND");
  const Case cases[] = {
      {KADRIO_APP, {"--help"}, usageApp},
      {KADRIO_APP, {"-h"}, usageApp},
      {KADRIO_APP, {"photo.jpg", "--help"}, usageApp},
      {KADRIO_APP, {"--version"}, Version("kadrio")},
      {KADRIO_APP, {"-v"}, Version("kadrio")},
      // Qt's own options are single-dash words, not strings of letters that happen to hold "v".
      {KADRIO_APP, {"-reverse", "-stylesheet", "x.qss", "--version"}, Version("kadrio")},
      {KADRIO_CLI, {"--help"}, usageCli},
      {KADRIO_CLI, {"--version"}, Version("kadrio-cli")},
      {KADRIO_CLI, {"-v"}, Version("kadrio-cli")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.join(' ').toStdString());
    const Outcome r = Start(QString::fromLocal8Bit(c.program), c.args, QStringLiteral("xcb"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(c.expectedStart)) << r.out.toStdString();
    EXPECT_EQ(r.err, QString());
  }
}

TEST(CommandLine, WindowProgramHelpNamesItsOptions) {
  const Outcome r = Start(QStringLiteral(KADRIO_APP), {QStringLiteral("--help")}, QStringLiteral("xcb"));
  for (const char* option : {"-h, --help", "-v, --version", "--  "})
    EXPECT_TRUE(r.out.contains(QLatin1String(option))) << option;
}

// Without the information options the program reaches the application object, which takes
// Qt's own options; whatever option is left unknown is refused before any window is made.
TEST(CommandLine, UnknownOptionIsRefused) {
  const struct {
    QStringList args;
    QString named;
  } cases[] = {
      {{"--bogus", "photo.jpg"}, "Unknown option 'bogus'"},
      {{"-platform", "offscreen", "-x"}, "Unknown option 'x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Outcome r = Start(QStringLiteral(KADRIO_APP), c.args, QStringLiteral("offscreen"));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QString());
    // A line of its own: Qt may note things about the session before it.
    const QRegularExpression line("^kadrio: " + QRegularExpression::escape(c.named) + "\\.$",
                                  QRegularExpression::MultilineOption);
    EXPECT_TRUE(r.err.contains(line)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("kadrio --help"))) << r.err.toStdString();
  }
}
