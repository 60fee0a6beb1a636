#pragma once
// The commands of kadrio-cli. Each takes the words after its name and returns the exit status;
// failures are thrown (kadrio::Error, UsageError) and reported by the caller.
#include <QString>
#include <QStringList>
#include <ostream>

namespace kadrio::cli {

struct Streams {
  std::ostream& out;
  std::ostream& err;
  QString programDir;  // where kadrio-cli lives, beside the windows' program and its Settings file
};

int RunInfo(const QStringList& args, const Streams& io);
int RunConvert(const QStringList& args, const Streams& io);
int RunPhoto(const QStringList& args, const Streams& io);

// A failure as the windows show it: the message with its full stop.
std::string MessageOf(const std::exception& e);

}  // namespace kadrio::cli
