#pragma once
// "kadrio-cli batch": many photos made into identity photos of one template, each through the
// same pipeline as "kadrio-cli photo" (photo/PhotoPipeline.h), several at once, with reports of
// what became of each; and "kadrio-cli batch-report", which joins the reports of shards.
#include <QStringList>
#include <string>

#include "cli/Commands.h"

namespace kadrio::cli {

// Exit status: 0 when every photo was made and none failed its check, 1 when any was not made,
// failed its check or the run was interrupted, 2 for a command line or settings that cannot
// be used (thrown as UsageError or Error before any photo is made).
int RunBatch(const QStringList& args, const Streams& io);

// "batch-report DIR... [--out DIR]": joins report.json and the shards' report.K-of-N.json of
// each folder into report.csv and report.json in the --out folder (default: the first), one row
// per input. Exit status 0 when every row passed, 1 when any did not or a shard is missing.
int RunBatchReport(const QStringList& args, const Streams& io);

// The help text's part about both commands.
const char* BatchHelpText();

}  // namespace kadrio::cli
