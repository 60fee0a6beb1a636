#include "app/CommandLine.h"

#include <QCommandLineParser>

#include "Version.h"

namespace kadrio {

namespace {

const QCommandLineOption kHelpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("help"));
const QCommandLineOption kVersionOption({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("version"));

// The parser knows the two options only; the help text is written out below so it reads the
// same whatever path the program was started by.
bool Parse(QCommandLineParser& parser, const QStringList& arguments) {
  // "-stylesheet" is one of Qt's options, not -s -t ... -h: single-dash words are whole names.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(kHelpOption);
  parser.addOption(kVersionOption);
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("photo"));
  return parser.parse(arguments);
}

}  // namespace

std::string HelpText() {
  return R"(Usage: kadrio [OPTION]... [FILE]
Makes passport, visa and identity photos from an ordinary photo and prints or saves them at
their true size. With FILE the program starts with that photo loaded (a path or a file:// URL).

In the main window: the head is found and marked from the crown down to the chin after a photo
is loaded (Suggest_Head=1 in the Settings file), or drag that line yourself; the template's
frame is laid around it. Ctrl+R copies the framed region into the result window, whose menu
tiles it on photo paper, saves it as a JPEG or prints it at its true size. The command line
kadrio-cli does the same picture work without a window.

Options:
  -h, --help       show this help and exit
  -v, --version    show the version and exit
  --               end of options: what follows is a file name even when it starts with "-"

Qt's own options, such as -platform NAME, -style NAME or -geometry WxH+X+Y, are taken too.
)";
}

std::string VersionText() { return std::string("kadrio ") + kVersion + "\n"; }

CommandLineAnswer AnswerInformationOptions(const QStringList& arguments) {
  QCommandLineParser parser;
  Parse(parser, arguments);  // unknown options wait for ReadStartFiles, after Qt took its own
  if (parser.isSet(kHelpOption)) return CommandLineAnswer{true, 0, HelpText(), {}};
  if (parser.isSet(kVersionOption)) return CommandLineAnswer{true, 0, VersionText(), {}};
  return {};
}

StartFiles ReadStartFiles(const QStringList& arguments) {
  QCommandLineParser parser;
  if (!Parse(parser, arguments))
    return StartFiles{{},
                      CommandLineAnswer{true, 1, {},
                                        "kadrio: " + parser.errorText().toStdString() +
                                            "\nRun \"kadrio --help\" for the options.\n"}};
  return StartFiles{parser.positionalArguments(), {}};
}

}  // namespace kadrio
