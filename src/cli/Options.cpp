/*
 * Turns the words after convert and photo into argument records, or throws when they make no
 * sense. Each parser walks the words with one index and offers an option to the shared Take
 * functions before trying its own; whoever accepts an option also moves the index onto its value.
 * Other words are collected as file names. Their number, and which options go together, is tested
 * after the loop, so files and options may be mixed freely.
 */
#include "cli/Options.h"

#include <algorithm>
#include <string>

#include "cli/Arguments.h"
#include "cli/Output.h"
#include "imaging/PaperSize.h"
#include "output/OnlineLimits.h"
#include "settings/Settings.h"

namespace kadrio::cli {

namespace {

// Reads the value of `option` at args[i + 1], moving i onto it.
std::string ValueOf(const QStringList& args, qsizetype& i, const std::string& option) {
  // The next word is taken whatever it looks like, so "--chin -12" works. An empty value passes
  // too; callers that need text test for it themselves.
  if (i + 1 >= args.size()) throw UsageError("Option " + option + " needs a value");
  return args[++i].toStdString();
}

// A lone "--" is no option: convert uses it to end the options, while photo takes it as a file
// name.
bool IsOption(const QString& word) { return word.startsWith(QStringLiteral("--")) && word.size() > 2; }

}  // namespace

// Returns false, with i unmoved and nothing stored, for a word it does not know, so the caller can
// offer it elsewhere. On true i stands on the option's last word and the caller's ++i moves past
// it. A repeated option replaces the earlier value.
bool TakeJpegOption(const QStringList& args, qsizetype& i, JpegOptions& options) {
  const std::string option = args[i].toStdString();
  if (option == "--quality") {
    options.quality = ParseWholeNumber(ValueOf(args, i, option), 1, 100, option);
  } else if (option == "--template") {
    const std::string name = ValueOf(args, i, option);
    if (name.empty()) throw UsageError("Option --template needs a template name");
    options.templateName = QString::fromStdString(name);
  } else if (option == "--max-kb") {
    options.maxKb = ParseWholeNumber(ValueOf(args, i, option), 0, kMaxFileKb, option);
  } else if (option == "--settings") {
    const std::string path = ValueOf(args, i, option);
    if (path.empty()) throw UsageError("Option --settings needs a file name");
    options.settingsFile = QString::fromStdString(path);
  } else {
    return false;
  }
  return true;
}

bool TakeSheetOption(const QStringList& args, qsizetype& i, photo::SheetOptions& options) {
  const std::string option = args[i].toStdString();
  if (option == "--paper") {
    const QString text = QString::fromStdString(ValueOf(args, i, option)).trimmed();
    const bool none = text.compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0;
    // "none" in upper or lower case and an empty value skip the size test and are both stored as
    // an empty text; anything else must parse as a paper size.
    if (!text.isEmpty() && !none && !ParsePaperSize(text))
      throw UsageError("Option --paper: " + PaperSizeRefusal(text).toStdString());
    options.paper = none ? QString() : text;
  } else if (option == "--gap") {
    options.gapMm = ParseWholeNumber(ValueOf(args, i, option), 0, kMaxPaperGapMm, option);
  } else if (option == "--cut-lines" || option == "--no-cut-lines") {
    options.cutLines = option == "--cut-lines";
  } else {
    return false;
  }
  return true;
}

bool ConvertArgs::Tiles() const {
  return std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.kind == Step::Kind::Tile; });
}

ConvertArgs ParseConvertArgs(const QStringList& args) {
  ConvertArgs c;
  QStringList files;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& word = args[i];
    if (!optionsEnded && word == QStringLiteral("--")) {
      optionsEnded = true;  // every word after "--" is a file name
      continue;
    }
    if (optionsEnded || !IsOption(word)) {
      files << word;
      continue;
    }
    // The || stops at the first function that accepts the word, so the index is moved once per
    // option.
    if (TakeJpegOption(args, i, c.jpeg) || TakeSheetOption(args, i, c.sheet)) continue;
    const std::string option = word.toStdString();
    bool takesValue = false;
    if (!IsStepOption(option, &takesValue)) throw UsageError("Unknown step or option " + option + " for convert");
    // The next word is consumed only for a step that takes a value: in "--lighten --fit 600" the
    // first step gets an empty text and the second gets 600.
    c.steps.push_back(ParseStep(option, takesValue ? ValueOf(args, i, option) : std::string()));
  }
  if (files.size() != 2) throw UsageError("convert needs an input file and an output file");
  c.in = files[0];
  c.out = files[1];
  OutputKindOf(c.out);  // refuse a bad output name before the work
  if (c.sheet.Given() && !c.Tiles()) throw UsageError("--paper, --gap and --cut-lines go with --tile");
  return c;
}

PhotoArgs ParsePhotoArgs(const QStringList& args) {
  PhotoArgs p;
  QStringList files;
  bool haveCrown = false, haveChin = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& word = args[i];
    if (!IsOption(word)) {
      files << word;
      continue;
    }
    if (TakeJpegOption(args, i, p.jpeg) || TakeSheetOption(args, i, p.sheet) || TakePhotoStepOption(args, i, p.steps))
      continue;
    const std::string option = word.toStdString();
    if (option == "--crown") {
      const Pair at = ParsePair(ValueOf(args, i, option), ',', 0, INT32_MAX, option);
      p.request.crownX = at.first;
      p.request.crownY = at.second;
      haveCrown = true;
    } else if (option == "--chin") {
      // Unlike the crown's coordinates, which start at 0, a negative row is not refused here.
      p.request.chinY = ParseWholeNumber(ValueOf(args, i, option), INT32_MIN, INT32_MAX, option);
      haveChin = true;
    } else if (option == "--sheet") {
      p.request.sheet = true;
    } else if (option == "--head") {
      p.request.headMm = ParseWholeNumber(ValueOf(args, i, option), 1, INT32_MAX, option);
    } else if (option == "--dpi") {
      p.request.dpi = ParseWholeNumber(ValueOf(args, i, option), 0, kMaxCaptureDpi, option);
    } else {
      throw UsageError("Unknown option " + option + " for photo");
    }
  }
  if (files.size() != 2) throw UsageError("photo needs a photo file and an output file");
  // Both or neither must be given. After this test haveCrown stands for the pair, which is why
  // p.marked is set from it alone.
  if (haveCrown != haveChin)
    throw UsageError(haveCrown ? "photo needs --chin Y with --crown, the chin's row in the photo's pixels"
                               : "photo needs --crown X,Y with --chin, the top of the head in the photo's pixels");
  p.in = files[0];
  p.out = files[1];
  p.marked = haveCrown;
  // OutputKindOf also knows PNG and BMP names; they are refused because RunPhoto writes JPEG bytes
  // straight to this file.
  if (OutputKindOf(p.out) != OutputKind::Jpeg)
    throw UsageError("photo writes a JPEG file; the output file must end in .jpg or .jpeg");
  // Tested after the loop, since --paper may come before --sheet.
  if (p.sheet.Given() && !p.request.sheet) throw UsageError("--paper, --gap and --cut-lines go with --sheet");
  return p;
}

}  // namespace kadrio::cli
