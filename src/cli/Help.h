#pragma once
// What kadrio-cli says about itself: the whole help, and the short usage printed when it is
// started without a command.
#include <QString>
#include <string>

namespace kadrio::cli {

// Every command with its options, then the notes: exit status and the Settings file in use
// when the program lives in `programDir` (whose JPEG_Quality is the default quality given).
std::string HelpText(const QString& programDir);

// A few lines: the commands by name and where to read more.
std::string ShortUsage();

}  // namespace kadrio::cli
