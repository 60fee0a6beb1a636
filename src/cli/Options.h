#pragma once
// The words of convert and photo read into requests, before any file is opened. Every refusal is
// a UsageError naming the option; the work on the requests lives in Commands.cpp.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "photo/IdentityPhoto.h"
#include "photo/Sheets.h"
#include "cli/PhotoSteps.h"
#include "cli/Steps.h"

namespace kadrio::cli {

// The JPEG options shared by convert and photo.
struct JpegOptions {
  std::optional<int32_t> quality;
  std::optional<QString> templateName;
  std::optional<QString> settingsFile;
  std::optional<int32_t> maxKb;
};

// Handles --quality, --template, --max-kb or --settings at args[i] (moving i onto its value);
// false when args[i] is none of them.
bool TakeJpegOption(const QStringList& args, qsizetype& i, JpegOptions& options);

// Handles --paper SIZE, --gap MM (0..20), --cut-lines or --no-cut-lines at args[i] (moving i
// past a value); false when args[i] is none of them. Throws UsageError for a bad value.
bool TakeSheetOption(const QStringList& args, qsizetype& i, photo::SheetOptions& options);

// convert IN OUT [STEP...] [options]
struct ConvertArgs {
  QString in;
  QString out;
  std::vector<Step> steps;
  JpegOptions jpeg;
  photo::SheetOptions sheet;
  bool Tiles() const;
};
ConvertArgs ParseConvertArgs(const QStringList& args);

// photo PHOTO OUT.jpg [options]
struct PhotoArgs {
  QString in;
  QString out;
  JpegOptions jpeg;
  photo::SheetOptions sheet;
  photo::PhotoRequest request;
  bool marked = false;  // --crown and --chin were given; else the head finder's suggestion
  PhotoStepArgs steps;  // --background, --auto-light
};
PhotoArgs ParsePhotoArgs(const QStringList& args);

}  // namespace kadrio::cli
