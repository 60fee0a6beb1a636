// The Settings file store on arbitrary file content: the reads the settings
// load does (section list, the "Data" keys, the current template's keys),
// then the writes of a Save under a name taken from the input, then a read
// back, which must give what was written, and an erase.
#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <QString>
#include <cstdlib>

#include "FuzzSupport.h"
#include "settings/IniFile.h"
#include "platform/errors.h"

namespace {

bool Blank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

QString Trimmed(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && Blank(s[b])) ++b;
  while (e > b && Blank(s[e - 1])) --e;
  return s.mid(b, e - b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kadrio::fuzz::InitQt();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kadrio::TIniFile;
  FuzzedDataProvider in(data, size);
  const std::string nameBytes = in.ConsumeRandomLengthString(64);
  const std::string noteBytes = in.ConsumeRandomLengthString(4096);
  const int32_t number = in.ConsumeIntegral<int32_t>();
  const std::string content = in.ConsumeRemainingBytesAsString();

  const QString path = kadrio::fuzz::ScratchDir() + QStringLiteral("/kadrio.ini");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(content.data(), qint64(content.size()));
  }
  TIniFile ini(path);
  const QString dataSection = QStringLiteral("Data");

  // What the settings load reads.
  const QStringList sections = ini.ReadSections();
  (void)ini.ReadInteger(dataSection, QStringLiteral("JPEG_Quality"), 80);
  (void)ini.ReadBool(dataSection, QStringLiteral("No_Frame"), false);
  (void)ini.ReadInteger(dataSection, QStringLiteral("Image_Size"), -1);
  const QString current = ini.ReadString(dataSection, QStringLiteral("Save_Country"), QStringLiteral("UK"));
  if (current.size() > TIniFile::MaxValueLength) std::abort();
  for (const char* key : {"FramWidth", "FramHeight", "Min", "Max", "Cols", "Rows"})
    (void)ini.ReadInteger(current, QString::fromLatin1(key), 35);
  (void)kadrio::UnescapeNote(ini.ReadString(current, QStringLiteral("Additional"), QString()));

  // A Save under a name from the input, or the first listed section.
  QString name = QString::fromUtf8(nameBytes.data(), qsizetype(nameBytes.size()));
  if (name.isEmpty() && !sections.isEmpty()) name = sections.first();
  const QString note = QString::fromUtf8(noteBytes.data(), qsizetype(noteBytes.size()));
  bool written = true;
  try {
    for (const char* key : {"FramWidth", "FramHeight", "Min", "Max", "Cols", "Rows"})
      ini.WriteInteger(name, QString::fromLatin1(key), number);
    ini.WriteString(name, QStringLiteral("Additional"), kadrio::EscapeNote(note));
  } catch (const kadrio::IniWriteError&) {
    written = false;
  }

  // A write that went through reads back as written, for a name the file can
  // hold (no line break, no NUL, no blank ends; not an empty name).
  const QString trimmedName = Trimmed(name);
  const bool nameFits = !trimmedName.isEmpty() && trimmedName == name && !name.contains(QChar(0)) &&
                        !name.contains(QChar(u'\n')) && !name.contains(QChar(u'\r'));
  if (written && nameFits) {
    if (ini.ReadInteger(name, QStringLiteral("Rows"), number ^ 1) != number) std::abort();
    // A note comes back whole when it fits the value length and has no
    // blank ends (values are trimmed) and no NUL (a value ends there).
    const QString escaped = kadrio::EscapeNote(note);
    if (!note.contains(QChar(0)) && escaped.size() <= TIniFile::MaxValueLength && Trimmed(escaped) == escaped &&
        kadrio::UnescapeNote(ini.ReadString(name, QStringLiteral("Additional"), QString())) != note)
      std::abort();
  }
  try {
    ini.EraseSection(name);
  } catch (const kadrio::IniWriteError&) {
  }
  return 0;
}
