#pragma once
// "kadrio-cli check FILE --template NAME [--json]": the photo check of a file against a
// template's rules (photo/PhotoRules.h), as a table or one JSON object.
#include <QStringList>

#include "cli/Commands.h"

namespace kadrio::cli {

// The table, or the JSON object; exit status 0 for pass or warn, 1 for a failure, 2 for a
// file that cannot be read or a template that does not exist.
int RunCheck(const QStringList& args, const Streams& io);

}  // namespace kadrio::cli
