#pragma once
// kadrio-cli templates: the templates of the Settings file with their sizes.
#include <QString>
#include <QStringList>
#include <string>

#include "cli/Commands.h"

namespace kadrio::cli {

// "templates [--settings FILE]": prints the Settings file's path, then one line per template in
// file order: name, photo size, head size range and Print Cols x Print Rows, with "*" before
// the template last used (Save_Country). Exit status 0.
int RunTemplates(const QStringList& args, const Streams& io);

}  // namespace kadrio::cli
