// kadrio-cli: the program's picture work from the command line (see HelpText).
#include <QGuiApplication>
#include <QLocale>
#include <QtGlobal>
#include <QStringList>
#include <cstdlib>
#include <iostream>

#include "cli/Arguments.h"
#include "cli/Batch.h"
#include "cli/Check.h"
#include "cli/Commands.h"
#include "cli/Head.h"
#include "cli/Help.h"
#include "cli/PhotoSteps.h"
#include "cli/Templates.h"
#include "Version.h"
#include "formats/PictureRegistry.h"
#include "platform/NativePath.h"

namespace {

// The program's own output is its lines on stdout and stderr; Qt's notes about the desktop
// session (a missing runtime folder and the like) are not for the user of a command line.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietQtMessages);
  // No window is ever shown; the offscreen platform gives the metafile readers their fonts
  // without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("kadrio-cli"));
  QLocale::setDefault(QLocale::c());
  kadrio::RegisterStandardReaders();

  using namespace kadrio::cli;
  // The words as given, bytes that are not UTF-8 kept, so a file with such a name is found.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << kadrio::PathFromNative(QByteArray(argv[i]));
  const Streams io{std::cout, std::cerr, QCoreApplication::applicationDirPath()};

  if (args.isEmpty()) {
    std::cerr << ShortUsage();
    return 1;
  }
  const QString command = args.takeFirst();
  if (command == QStringLiteral("--help") || command == QStringLiteral("-h") || command == QStringLiteral("help") ||
      args.contains(QStringLiteral("--help"))) {
    std::cout << HelpText(io.programDir);
    return 0;
  }
  if (command == QStringLiteral("--version") || command == QStringLiteral("-v")) {
    std::cout << "kadrio-cli " << kadrio::kVersion << "\n";
    return 0;
  }
  try {
    if (command == QStringLiteral("info")) return RunInfo(args, io);
    if (command == QStringLiteral("convert")) return RunConvert(args, io);
    if (command == QStringLiteral("photo")) return RunPhoto(args, io);
    if (command == QStringLiteral("head")) return RunHead(args, io);
    if (command == QStringLiteral("check")) return RunCheck(args, io);
    if (command == QStringLiteral("templates")) return RunTemplates(args, io);
    if (command == QStringLiteral("batch")) return RunBatch(args, io);
    if (command == QStringLiteral("batch-report")) return RunBatchReport(args, io);
    throw UsageError("Unknown command \"" + command.toStdString() + "\"");
  } catch (const UnknownColourError& e) {
    std::cerr << "kadrio-cli: " << MessageOf(e) << "\n";
    return 2;
  } catch (const UsageError& e) {
    std::cerr << "kadrio-cli: " << MessageOf(e) << "\nRun \"kadrio-cli --help\" for the commands and options.\n";
  } catch (const std::exception& e) {
    std::cerr << "kadrio-cli: " << MessageOf(e) << "\n";
  }
  // A batch keeps 1 for photos that were not made; what stops it before the first is 2.
  return command == QStringLiteral("batch") || command == QStringLiteral("batch-report") ? 2 : 1;
}
