/*
 * Loads and stores one INI section's settings, with a single table giving each integer key its
 * default and range. A read finds its key in the table, parses the text and falls back to the
 * default when the value cannot be used, so one bad line does not stop the others from loading.
 * Writing does no range check: a bounded value outside its range would be stored as it is and come
 * back as the default on the next read.
 */
#include "settings/Settings.h"

#include <cstring>

#include "platform/errors.h"

namespace kadrio {

const std::vector<IntegerKey>& DataIntegerKeys() {
  // Built on the first call and kept until the program ends, so the references DataIntegerKey
  // hands out stay valid.
  static const std::vector<IntegerKey> keys = {
      {"JPEG_Quality", 80, INT32_MIN, INT32_MAX},
      {"No_Frame", 0, INT32_MIN, INT32_MAX},
      {"Image_Size", -1, INT32_MIN, INT32_MAX},
      {"Capture_Source", 0, 0, 1},
      {"Capture_Dpi", 0, 0, kMaxCaptureDpi},
      {"Paper_Gap", 2, 0, kMaxPaperGapMm},
      {"Cut_Lines", 0, INT32_MIN, INT32_MAX},
      {"Suggest_Head", 0, 0, 1},
      {"Straighten", 0, 0, 1},
      {"Replace_Background", 0, 0, 1},
  };
  return keys;
}

const IntegerKey& DataIntegerKey(const char* key) {
  for (const IntegerKey& k : DataIntegerKeys())
    if (std::strcmp(k.key, key) == 0) return k;
  // Throwing keeps a misspelt key in the code from passing as a setting with some default. The
  // comparison is case-sensitive.
  throw Error(std::string("No such setting: ") + key);
}

namespace {

// The key's value, or its default when it is not an integer or lies outside its range; then a
// line saying so is added to `notices` (when given).
int32_t ReadBounded(const TIniFile& ini, QStringList* notices, const char* key) {
  const IntegerKey& k = DataIntegerKey(key);
  const QString name = QString::fromLatin1(key);
  // A missing key and a key with nothing after the equals sign both give empty text here, so both
  // take the default without a notice.
  const QString text = ini.ReadString(kDataSection, name, QString());
  if (text.isEmpty()) return k.defaultValue;
  const std::optional<int32_t> v = ParseIniInteger(text);
  // Both bounds are accepted: Paper_Gap=20 is kept, while 21 gives the default 2 and a notice.
  if (v && *v >= k.min && *v <= k.max) return *v;
  if (notices) {
    const QString why = v ? QStringLiteral("lies outside %1 to %2").arg(k.min).arg(k.max)
                          : QStringLiteral("is not a whole number");
    notices->append(QStringLiteral("The Settings file's %1=%2 %3, so the default %4 is used.")
                        .arg(name, text, why)
                        .arg(k.defaultValue));
  }
  return k.defaultValue;
}

}  // namespace

DataSettings ReadDataSettings(const TIniFile& ini, QStringList* notices) {
  DataSettings s;
  s.jpegQuality = ReadBounded(ini, notices, "JPEG_Quality");
  // Any integer but 0 turns this on, -1 included, because the key's range is all of int32_t.
  s.noFrame = ReadBounded(ini, notices, "No_Frame") != 0;
  s.imageSize = ReadBounded(ini, notices, "Image_Size");
  s.saveCountry = ini.ReadString(kDataSection, QStringLiteral("Save_Country"), QStringLiteral("UK"));
  s.captureSource = ReadBounded(ini, notices, "Capture_Source");
  s.captureDpi = ReadBounded(ini, notices, "Capture_Dpi");
  s.paperSize = ini.ReadString(kDataSection, QStringLiteral("Paper_Size"), QString());
  s.paperGap = ReadBounded(ini, notices, "Paper_Gap");
  s.cutLines = ReadBounded(ini, notices, "Cut_Lines") != 0;
  s.suggestHead = ReadBounded(ini, notices, "Suggest_Head");
  s.straighten = ReadBounded(ini, notices, "Straighten") == 1;
  s.replaceBackground = ReadBounded(ini, notices, "Replace_Background") == 1;
  return s;
}

void WriteDataSettings(TIniFile& ini, const DataSettings& s) {
  auto write = [&](const char* key, int32_t v) { ini.WriteInteger(kDataSection, QString::fromLatin1(key), v); };
  write("JPEG_Quality", s.jpegQuality);
  write("No_Frame", s.noFrame ? 1 : 0);
  write("Image_Size", s.imageSize);
  write("Capture_Source", s.captureSource);
  write("Capture_Dpi", s.captureDpi);
  // Trimming makes a paper size of blanks alone an empty one, which stands for tiling without
  // gaps.
  ini.WriteString(kDataSection, QStringLiteral("Paper_Size"), s.paperSize.trimmed());
  write("Paper_Gap", s.paperGap);
  write("Cut_Lines", s.cutLines ? 1 : 0);
  write("Suggest_Head", s.suggestHead);
  write("Straighten", s.straighten ? 1 : 0);
}

}  // namespace kadrio
