#pragma once
// "kadrio-cli check FILE --template NAME [--json]": the photo check of a file against a
// template's rules (vision/PhotoCheck.h), as a table or one JSON object.
#include <QStringList>

#include "cli/CliSettings.h"
#include "cli/Commands.h"
#include "vision/PhotoCheck.h"

namespace kadrio::cli {

// The template's rules as the photo check takes them. An unknown Background reads as the
// general rules and adds a sentence to `notice`.
vision::PhotoRules PhotoRulesOf(const TemplateSettings& s, std::string* notice = nullptr);

// The table, or the JSON object; exit status 0 for pass or warn, 1 for a failure, 2 for a
// file that cannot be read or a template that does not exist.
int RunCheck(const QStringList& args, const Streams& io);

// "Photo check: 2 warnings, 1 failure" for a photo just made, as `photo` prints it.
std::string PhotoSummary(const QImage& photo, double dpi, const TemplateSettings& s);

}  // namespace kadrio::cli
