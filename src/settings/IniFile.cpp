#include "settings/IniFile.h"

#include <algorithm>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/SafeWrite.h"
#include "platform/errors.h"

namespace kadrio {

namespace {

// Blanks trimmed around names and values. A carriage return counts, so files
// with CR LF line ends read the same as files with LF.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool IsBlank(QChar c) { return c.unicode() < 128 && IsBlank(static_cast<char>(c.unicode())); }

// UTF-8 to text keeping a leading U+FEFF: QString::fromUtf8 drops it as a byte order mark, so a
// value or a name that starts with one would not read back as written. The file's own mark is
// taken off when the file is loaded.
QString Utf8Text(const char* data, qsizetype size) {
  QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
  return decode(QByteArrayView(data, size));
}

enum class LineKind { Blank, Header, Key, Other };

// One line taken apart. Offsets index the raw line.
struct LineInfo {
  LineKind kind = LineKind::Other;
  qsizetype nameBegin = 0, nameEnd = 0;    // header: inside the brackets; key: before '='
  qsizetype valueBegin = 0, valueEnd = 0;  // key only
};

LineInfo Classify(const QByteArray& raw) {
  LineInfo info;
  const char* d = raw.constData();
  qsizetype b = 0, e = raw.size();
  while (b < e && IsBlank(d[b])) ++b;
  while (e > b && IsBlank(d[e - 1])) --e;
  if (b == e) {
    info.kind = LineKind::Blank;
    return info;
  }
  auto trimmed = [d](qsizetype& from, qsizetype& to) {
    while (from < to && IsBlank(d[from])) ++from;
    while (to > from && IsBlank(d[to - 1])) --to;
  };
  if (d[b] == '[') {
    // The name runs to the last ']' of the line, so a name holding ']' reads
    // back whole. A '[' line without any ']' is neither header nor key.
    qsizetype close = e - 1;
    while (close > b && d[close] != ']') --close;
    if (close == b) return info;
    info.kind = LineKind::Header;
    info.nameBegin = b + 1;
    info.nameEnd = close;
    trimmed(info.nameBegin, info.nameEnd);
    return info;
  }
  if (d[b] == ';') return info;  // comment
  qsizetype eq = b;
  while (eq < e && d[eq] != '=') ++eq;
  if (eq == e) return info;
  info.kind = LineKind::Key;
  info.nameBegin = b;
  info.nameEnd = eq;
  trimmed(info.nameBegin, info.nameEnd);
  info.valueBegin = eq + 1;
  info.valueEnd = e;
  trimmed(info.valueBegin, info.valueEnd);
  return info;
}

bool NameIs(const QByteArray& raw, qsizetype begin, qsizetype end, QStringView wanted) {
  const QString name = Utf8Text(raw.constData() + begin, end - begin);
  return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

// The file as a list of raw lines. Lines are split at LF only and keep any CR
// of a CR LF end, so unchanged lines are written back byte for byte.
struct Document {
  bool bom = false;
  bool crlf = false;  // line end used for the lines we add
  std::vector<QByteArray> lines;
};

enum class LoadResult { Missing, Loaded, Unreadable };

LoadResult Load(const QString& path, Document& doc) {
  const QFileInfo fi(path);
  if (!fi.exists()) return LoadResult::Missing;
  // Only a regular file is read: opening a FIFO would block, a device could
  // be endless.
  if (!fi.isFile()) return LoadResult::Unreadable;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.exists() ? LoadResult::Unreadable : LoadResult::Missing;
  // Read what the file holds now, plus one byte, never more than one byte past the limit:
  // a file that grew since it was looked at is caught here as well, and a small file
  // costs no 4 MB buffer.
  const qint64 want = std::min<qint64>(std::max<qint64>(file.size(), 0), TIniFile::MaxFileSize) + 1;
  QByteArray data = file.read(want);
  while (data.size() == want && data.size() <= TIniFile::MaxFileSize && file.error() == QFileDevice::NoError) {
    const QByteArray more = file.read(TIniFile::MaxFileSize + 1 - data.size());
    if (more.isEmpty()) break;
    data += more;
  }
  if (data.size() > TIniFile::MaxFileSize || file.error() != QFileDevice::NoError) return LoadResult::Unreadable;

  qsizetype pos = 0;
  if (data.startsWith("\xEF\xBB\xBF")) {
    doc.bom = true;
    pos = 3;
  }
  const qsizetype firstLf = data.indexOf('\n', pos);
  doc.crlf = firstLf > pos && data[firstLf - 1] == '\r';
  while (pos < data.size()) {
    qsizetype lf = data.indexOf('\n', pos);
    if (lf < 0) lf = data.size();
    doc.lines.push_back(data.mid(pos, lf - pos));
    pos = lf + 1;
  }
  return LoadResult::Loaded;
}

// Where the first section of that name stands; header is -1 when there is none.
struct Located {
  qsizetype header = -1;  // line index of the header
  qsizetype end = -1;     // one past the section's last line
};

Located FindSection(const Document& doc, QStringView section) {
  Located loc;
  const auto n = static_cast<qsizetype>(doc.lines.size());
  for (qsizetype i = 0; i < n; ++i) {
    const LineInfo info = Classify(doc.lines[i]);
    if (info.kind != LineKind::Header) continue;
    if (loc.header >= 0) {
      loc.end = i;
      return loc;
    }
    if (NameIs(doc.lines[i], info.nameBegin, info.nameEnd, section)) loc.header = i;
  }
  if (loc.header >= 0) loc.end = n;
  return loc;
}

// Line index of the first key of that name inside the section, or -1.
qsizetype FindKey(const Document& doc, const Located& loc, QStringView key, LineInfo* infoOut) {
  for (qsizetype i = loc.header + 1; i < loc.end; ++i) {
    const LineInfo info = Classify(doc.lines[i]);
    if (info.kind == LineKind::Key && NameIs(doc.lines[i], info.nameBegin, info.nameEnd, key)) {
      if (infoOut) *infoOut = info;
      return i;
    }
  }
  return -1;
}

// A value as the caller sees it: it ends at a NUL byte (the value travels as a
// zero-terminated string) and is cut to MaxValueLength code points. Only the
// bytes that can make up those code points are decoded (one code point, valid
// or not, never takes more than 4 bytes), so a megabyte line costs no more
// than a short one.
QString DecodeValue(const char* data, qsizetype size, int maxLength) {
  for (qsizetype i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      size = i;
      break;
    }
  }
  const qsizetype maxBytes = qsizetype{maxLength} * 4 + 4;
  if (size > maxBytes) size = maxBytes;
  QString s = Utf8Text(data, size);
  qsizetype count = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (count == maxLength) {
      s.truncate(i);
      break;
    }
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    ++count;
  }
  return s;
}

void Save(const QString& path, const Document& doc) {
  // A file or folder without any write permission bit is read-only for us even
  // when the operating system would let a privileged user write it, just as
  // the read-only attribute on Windows binds administrators too.
  constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  const QFileInfo fi(path);
  if (fi.exists() && (!fi.isFile() || !fi.isWritable() || !(fi.permissions() & anyWrite)))
    throw IniWriteError(path.toStdString());
  const QFileInfo folder(fi.absolutePath());
  if (!folder.isDir() || !(folder.permissions() & anyWrite)) throw IniWriteError(path.toStdString());

  QByteArray out;
  qsizetype total = doc.bom ? 3 : 0;
  for (const QByteArray& line : doc.lines) total += line.size() + 1;
  out.reserve(total);
  if (doc.bom) out.append("\xEF\xBB\xBF");
  for (const QByteArray& line : doc.lines) {
    out.append(line);
    out.append('\n');
  }

  // A temporary file in the same folder, renamed over the old file once complete; on any
  // failure the old file stays as it was. A Settings file kept elsewhere through a link is
  // written where it lives.
  try {
    WriteFileSafely(path, out, AtLink::Follow);
  } catch (const FileError&) {
    throw IniWriteError(path.toStdString());
  }
}

QByteArray NewLine(const Document& doc, QByteArray text) {
  if (doc.crlf) text.append('\r');
  return text;
}

bool HasLineBreak(const QString& s) { return s.contains(QChar('\n')) || s.contains(QChar('\r')); }

}  // namespace

QStringView TrimIniBlanks(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.sliced(b, e - b);
}

TIniFile::TIniFile(QString path) : path_(std::move(path)) {}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  return ReadString(section, key, def, MaxValueLength);
}

namespace {

// The bytes stored for the key, before any decoding; nothing when the file, the section or the
// key is missing.
std::optional<QByteArray> StoredValue(const QString& path, const QString& section, const QString& key) {
  Document doc;
  if (Load(path, doc) != LoadResult::Loaded) return std::nullopt;
  const Located loc = FindSection(doc, TrimIniBlanks(section));
  if (loc.header < 0) return std::nullopt;
  LineInfo info;
  const qsizetype line = FindKey(doc, loc, TrimIniBlanks(key), &info);
  if (line < 0) return std::nullopt;
  return doc.lines[line].mid(info.valueBegin, info.valueEnd - info.valueBegin);
}

}  // namespace

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def, int maxLength) const {
  const std::optional<QByteArray> raw = StoredValue(path_, section, key);
  if (!raw) return def;
  return DecodeValue(raw->constData(), raw->size(), std::max(maxLength, 0));
}

bool TIniFile::ValueHoldsNul(const QString& section, const QString& key) const {
  const std::optional<QByteArray> raw = StoredValue(path_, section, key);
  return raw && raw->contains('\0');
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key, int32_t def) const {
  const QString text = ReadString(section, key, QString());
  return ParseIniInteger(text).value_or(def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// The section names are laid out as the Windows call that lists them does it:
// one buffer of SectionListBufferSize bytes, each name (UTF-8) followed by a
// zero byte, and one last zero byte ending the list, which is kept free from
// the start. A name that does not fit whole with its zero byte is cut to the
// bytes left but one (at a character boundary here, where Windows would cut
// inside a character) and ends the list; names after it are lost. The list is
// then read back up to the first empty name. So a name holding a NUL byte
// comes back as two names, and sections with an empty name ("[]") are not
// listed at all, as an empty name would end the list.
QStringList TIniFile::ReadSections() const {
  Document doc;
  if (Load(path_, doc) != LoadResult::Loaded) return {};
  QByteArray buffer;
  qsizetype room = SectionListBufferSize - 1;
  for (const QByteArray& raw : doc.lines) {
    const LineInfo info = Classify(raw);
    if (info.kind != LineKind::Header || info.nameBegin == info.nameEnd) continue;
    const qsizetype length = info.nameEnd - info.nameBegin;
    if (length + 1 >= room) {
      qsizetype cut = room - 1;
      // Step back over UTF-8 continuation bytes to the start of a character.
      while (cut > 0 && (static_cast<unsigned char>(raw[info.nameBegin + cut]) & 0xC0) == 0x80) --cut;
      buffer.append(raw.constData() + info.nameBegin, cut);
      buffer.append('\0');
      break;
    }
    buffer.append(raw.constData() + info.nameBegin, length);
    buffer.append('\0');
    room -= length + 1;
  }
  QStringList names;
  qsizetype pos = 0;
  while (pos < buffer.size()) {
    const qsizetype zero = buffer.indexOf('\0', pos);
    if (zero == pos) break;
    names << Utf8Text(buffer.constData() + pos, zero - pos);
    pos = zero + 1;
  }
  return names;
}

bool TIniFile::SectionExists(const QString& section) const {
  Document doc;
  if (Load(path_, doc) != LoadResult::Loaded) return false;
  return FindSection(doc, TrimIniBlanks(section)).header >= 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  const QStringView sectionName = TrimIniBlanks(section);
  const QStringView keyName = TrimIniBlanks(key);
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || keyName.contains(QChar('=')) ||
      keyName.startsWith(QChar('[')) || keyName.startsWith(QChar(';')))
    throw IniWriteError(path_.toStdString());

  Document doc;
  if (Load(path_, doc) == LoadResult::Unreadable) throw IniWriteError(path_.toStdString());

  const QByteArray valueBytes = value.toUtf8();
  const QByteArray keyLine = keyName.toUtf8() + '=' + valueBytes;
  const Located loc = FindSection(doc, sectionName);
  if (loc.header < 0) {
    doc.lines.push_back(NewLine(doc, '[' + sectionName.toUtf8() + ']'));
    doc.lines.push_back(NewLine(doc, keyLine));
  } else {
    LineInfo info;
    const qsizetype line = FindKey(doc, loc, keyName, &info);
    if (line >= 0) {
      QByteArray& raw = doc.lines[line];
      const QByteArray old = raw.mid(info.valueBegin, info.valueEnd - info.valueBegin);
      if (old == valueBytes) return;  // nothing would change
      // Keep everything before the value (the key's spelling, its indent and
      // the blanks around '='), and a CR of a CR LF line end.
      const bool cr = raw.endsWith('\r');
      raw.truncate(info.valueBegin);
      raw.append(valueBytes);
      if (cr) raw.append('\r');
    } else {
      qsizetype after = loc.header;
      for (qsizetype i = loc.header + 1; i < loc.end; ++i)
        if (Classify(doc.lines[i]).kind != LineKind::Blank) after = i;
      doc.lines.insert(doc.lines.begin() + after + 1, NewLine(doc, keyLine));
    }
  }
  Save(path_, doc);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::EraseSection(const QString& section) {
  const QStringView sectionName = TrimIniBlanks(section);
  Document doc;
  const LoadResult loaded = Load(path_, doc);
  if (loaded == LoadResult::Missing) return;  // nothing to erase
  if (loaded == LoadResult::Unreadable) throw IniWriteError(path_.toStdString());

  std::vector<QByteArray> kept;
  kept.reserve(doc.lines.size());
  bool erasing = false, changed = false;
  for (QByteArray& raw : doc.lines) {
    const LineInfo info = Classify(raw);
    if (info.kind == LineKind::Header) erasing = NameIs(raw, info.nameBegin, info.nameEnd, sectionName);
    if (erasing) {
      changed = true;
      continue;
    }
    kept.push_back(std::move(raw));
  }
  if (!changed) return;
  doc.lines = std::move(kept);
  Save(path_, doc);
}

std::optional<int32_t> ParseIniInteger(QStringView text) {
  const QStringView s = TrimIniBlanks(text);
  if (s.isEmpty()) return std::nullopt;
  constexpr int64_t maxValue = std::numeric_limits<int32_t>::max();

  qsizetype hexStart = -1;
  if (s[0] == u'$' || s[0] == u'x' || s[0] == u'X')
    hexStart = 1;
  else if (s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X'))
    hexStart = 2;
  if (hexStart >= 0) {
    if (hexStart == s.size()) return std::nullopt;
    int64_t v = 0;
    for (qsizetype i = hexStart; i < s.size(); ++i) {
      const char16_t c = s[i].unicode();
      int digit;
      if (c >= u'0' && c <= u'9')
        digit = c - u'0';
      else if (c >= u'a' && c <= u'f')
        digit = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F')
        digit = c - u'A' + 10;
      else
        return std::nullopt;
      v = v * 16 + digit;
      if (v > maxValue) return std::nullopt;
    }
    return static_cast<int32_t>(v);
  }

  qsizetype i = 0;
  bool negative = false;
  if (s[0] == u'+' || s[0] == u'-') {
    negative = s[0] == u'-';
    i = 1;
  }
  if (i == s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + (c - u'0');
    if (v > maxValue + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > maxValue) return std::nullopt;
  return static_cast<int32_t>(v);
}

namespace {

// The blanks the store would trim off the ends of a value, other than the carriage return,
// which a note always stores escaped; each has its own escape at the ends of a note.
QChar BlankEscape(QChar c) {
  switch (c.unicode()) {
    case u' ': return u's';
    case u'\t': return u't';
    case u'\v': return u'v';
    case u'\f': return u'f';
    default: return QChar();
  }
}

QChar BlankOf(QChar escape) {
  switch (escape.unicode()) {
    case u's': return u' ';
    case u't': return u'\t';
    case u'v': return u'\v';
    case u'f': return u'\f';
    default: return QChar();
  }
}

// The first `count` code points of s (a surrogate pair is one).
QString FirstCodePoints(const QString& s, qsizetype count) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < s.size(); ++i, ++n) {
    if (n == count) return s.left(i);
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
  }
  return s;
}

}  // namespace

QString EscapeNote(const QString& typed) {
  const QString note = FirstCodePoints(typed, MaxNoteLength);
  qsizetype lead = 0, trail = note.size();
  while (lead < trail && !BlankEscape(note[lead]).isNull()) ++lead;
  while (trail > lead && !BlankEscape(note[trail - 1]).isNull()) --trail;
  QString out;
  out.reserve(note.size() + note.size() / 8 + 2);
  for (qsizetype i = 0; i < note.size(); ++i) {
    const QChar c = note[i];
    if (i < lead || i >= trail) {
      out += u'\\';
      out += BlankEscape(c);
    } else if (c == u'\\') {
      out += QStringLiteral("\\\\");
    } else if (c == u'\n') {
      out += QStringLiteral("\\n");
    } else if (c == u'\r') {
      out += QStringLiteral("\\r");
    } else {
      out += c;
    }
  }
  return out;
}

QString UnescapeNote(const QString& stored) {
  // The text is taken apart into escapes and single characters first: a blank's escape
  // stands for the blank only in the runs of such escapes at either end, where EscapeNote
  // writes them; elsewhere ("C:\temp") it is kept as it stands.
  struct Token {
    qsizetype at;
    bool escape;
  };
  std::vector<Token> tokens;
  tokens.reserve(static_cast<size_t>(stored.size()));
  for (qsizetype i = 0; i < stored.size(); ++i) {
    if (stored[i] == u'\\' && i + 1 < stored.size()) {
      const QChar next = stored[i + 1];
      if (next == u'\\' || next == u'n' || next == u'r' || !BlankOf(next).isNull()) {
        tokens.push_back({i, true});
        ++i;
        continue;
      }
    }
    tokens.push_back({i, false});
  }
  auto isBlankEscape = [&](const Token& t) { return t.escape && !BlankOf(stored[t.at + 1]).isNull(); };
  size_t lead = 0, trail = tokens.size();
  while (lead < trail && isBlankEscape(tokens[lead])) ++lead;
  while (trail > lead && isBlankEscape(tokens[trail - 1])) --trail;

  QString out;
  out.reserve(stored.size());
  for (size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if (!t.escape) {
      out += stored[t.at];
      continue;
    }
    const QChar next = stored[t.at + 1];
    if (isBlankEscape(t)) {
      if (k < lead || k >= trail) {
        out += BlankOf(next);
      } else {
        out += u'\\';
        out += next;
      }
    } else {
      out += next == u'\\' ? QChar(u'\\') : next == u'n' ? QChar(u'\n') : QChar(u'\r');
    }
  }
  return FirstCodePoints(out, MaxNoteLength);
}

}  // namespace kadrio
