#pragma once
// The Settings file: a plain INI text file of [sections] and key=value lines.
//
// TIniFile keeps no state besides the path. Every read opens the file, reads it
// whole and closes it again; every write is one complete update of the file
// (read, change, write a temporary file beside it, rename it over the old one),
// so a change made by hand between two calls is seen by the next one, a write
// never leaves a half-written file behind, and two programs saving at the same
// moment leave one whole, valid file (the later save wins).
//
// Rules, the same the Windows private-profile functions follow:
// - section names and keys compare without regard to letter case, and are
//   trimmed of surrounding blanks; values are trimmed too;
// - the first section of a name (and the first key of a name in it) is the one
//   read and written;
// - writing a key of a missing section appends the section at the end of the
//   file; a new key goes after the last non-blank line of its section; an
//   existing key is changed where it stands, keeping the spelling of its name
//   and of the section's header line;
// - erasing a section removes its header line and every line up to the next
//   header (for every section of that name, so the name leaves the list);
// - every other line (comments, blank lines, lines before the first section,
//   keys we do not know) is written back byte for byte;
// - a missing file reads as empty and is created by the first write.
//
// The file is UTF-8 (an initial byte-order mark is kept). Its content is not
// trusted: invalid bytes, NUL bytes and very long lines are read without harm,
// and a file larger than MaxFileSize is not read at all (see there).
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace kadrio {

class TIniFile {
 public:
  explicit TIniFile(QString path);

  const QString& FileName() const { return path_; }

  // The value of key in section, cut to MaxValueLength characters; def when
  // the section or key is missing or the file cannot be read.
  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // The same, cut to maxLength characters (code points) instead.
  QString ReadString(const QString& section, const QString& key, const QString& def, int maxLength) const;
  // The value read as ParseIniInteger does; def when missing or not an integer.
  int32_t ReadInteger(const QString& section, const QString& key, int32_t def) const;
  // Whether the value stored for the key holds a NUL byte, where every read of it ends.
  bool ValueHoldsNul(const QString& section, const QString& key) const;
  // Read as an integer: 0 is false, any other integer true; def when missing
  // or not an integer (the word "true" gives def).
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  // Section names in file order, as read through one SectionListBufferSize
  // byte buffer (see the .cpp for how a longer list is cut).
  QStringList ReadSections() const;
  bool SectionExists(const QString& section) const;

  // Writes throw kadrio::IniWriteError ("Unable to write to <path>") when the
  // file cannot be written (read-only file or folder, missing folder, a file
  // we could not read whole); the file is then left as it was. A section,
  // key or value holding a line break is refused the same way, as it would
  // add lines to the file; so is a key holding "=" or starting with "[" or
  // ";", which could not be read back as that key.
  // A write that would not change the file does not touch it.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int32_t value);
  void EraseSection(const QString& section);

  // Longest value returned, in characters (code points).
  static constexpr int MaxValueLength = 2047;
  // Size of the buffer the section list is read through.
  static constexpr int SectionListBufferSize = 16384;
  // A Settings file holds a few templates and is a few kilobytes long. A file
  // beyond this size is not one of ours: it reads as empty (every read gives
  // its default) and writes refuse it, so it is never rewritten without the
  // part we did not read. This also bounds the memory and time one call takes.
  static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

 private:
  QString path_;
};

// `s` without the blanks the store trims around section names, keys and values:
// space, tab, carriage return, vertical tab and form feed (no other white space).
QStringView TrimIniBlanks(QStringView s);

// An integer as the Settings file holds it: decimal with an optional "+" or
// "-", or hexadecimal after "$", "x", "X", "0x" or "0X" (no sign). Blanks
// around it are allowed. Nothing when the text is empty, is anything else, or
// is outside the signed 32-bit range.
std::optional<int32_t> ParseIniInteger(QStringView text);

// A note stored as one value that reads back exactly as typed. A backslash becomes "\\",
// a line feed "\n" and a carriage return "\r"; the blanks the store would trim off the ends
// of a value are escaped there ("\s" space, "\t" tab, "\v", "\f"), and only there. The note
// is cut to its first MaxNoteLength characters (code points) before it is escaped, so its
// stored form is at most MaxStoredNoteLength long and an escape is never cut in two.
// UnescapeNote turns all of these back (the blank escapes only in the runs at either end)
// and keeps any other backslash sequence, and a lone backslash at the end, as it stands,
// so hand-written text reads back literally; the note it gives is cut to MaxNoteLength.
inline constexpr int MaxNoteLength = TIniFile::MaxValueLength;
inline constexpr int MaxStoredNoteLength = 2 * MaxNoteLength;
QString EscapeNote(const QString& note);
QString UnescapeNote(const QString& stored);

}  // namespace kadrio
