#pragma once
// "kadrio-cli check FILE --template NAME": a JPEG file against a template's rules for online
// forms (Pixels, Max_KB) and its print density against the template's Width.
#include <QStringList>

#include "cli/Commands.h"

namespace kadrio::cli {

// The printed width may differ from the template's Width by this much (the density is a whole
// number of dots per inch, so a file printing exactly at the Width is rare).
inline constexpr double kPrintWidthToleranceMm = 0.5;

// Prints one line each for the pixel size, the file size and the density with whether it is
// within the template's rules; returns 1 when any is not, else 0.
int RunCheck(const QStringList& args, const Streams& io);

}  // namespace kadrio::cli
