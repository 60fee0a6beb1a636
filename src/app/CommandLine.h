#pragma once
// The command line of the window program: --help and --version are answered before the
// application object exists (so they need no display); any other option is refused, and the
// words left over name the photo to open.
#include <QStringList>
#include <string>

namespace kadrio {

struct CommandLineAnswer {
  bool answered = false;  // the program ends with exitCode after printing out and err
  int exitCode = 0;
  std::string out;
  std::string err;
};

// Answers --help (-h) and --version (-v) wherever they stand; everything else is left for
// ReadStartFiles. arguments: the whole command line, the program's name first.
CommandLineAnswer AnswerInformationOptions(const QStringList& arguments);

struct StartFiles {
  QStringList files;  // in the order given; "--" ends the options
  CommandLineAnswer refusal;  // answered when an option is unknown
};

// Run on the arguments the application object left after taking Qt's own options.
StartFiles ReadStartFiles(const QStringList& arguments);

std::string HelpText();
std::string VersionText();

}  // namespace kadrio
