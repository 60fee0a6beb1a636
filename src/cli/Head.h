#pragma once
// "kadrio-cli head PHOTO...": the crown and chin the head finder suggests (photo/HeadMarking.h).
#include <QStringList>

#include "cli/Commands.h"

namespace kadrio::cli {

// head PHOTO...: prints "PHOTO: crown X,Y chin Y" per face found, the marked one first, and
// how many when more than one (on the error stream); or why there is none.
int RunHead(const QStringList& args, const Streams& io);

}  // namespace kadrio::cli
