/*
 * Converts file paths between native bytes and QString so that bytes which are not UTF-8 survive
 * the round trip. PathFromNative keeps each such byte as a lone low surrogate, and NativeFromPath
 * turns it back into the same byte.
 */
#include "platform/NativePath.h"

#include <cstdint>

namespace kadrio {
namespace {

// Bytes 0x80 to 0xFF map to these in order, so 0xE9 is kept as 0xDCE9. Well-formed UTF-8 never
// decodes to a surrogate, so a kept byte cannot be confused with a decoded character.
constexpr char16_t kFirstKept = 0xDC80, kLastKept = 0xDCFF;

bool IsKept(char16_t c) { return c >= kFirstKept && c <= kLastKept; }

// The length of the well-formed UTF-8 character at `p` (at most `left` bytes), or 0.
int CharacterLength(const uint8_t* p, qsizetype left, char32_t& code) {
  const uint8_t b = p[0];
  int length = 0;
  char32_t least = 0;
  if (b < 0x80) {
    code = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF) length = 2, code = b & 0x1F, least = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) length = 3, code = b & 0x0F, least = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) length = 4, code = b & 0x07, least = 0x10000;
  else return 0;
  if (left < length) return 0;
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  // Refuses overlong forms, such as E0 80 80, which decodes to 0 though three bytes start at
  // 0x800, and surrogates, which would collide with kept bytes.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QString PathFromNative(const QByteArray& native) {
  QString path;
  path.reserve(native.size());
  const auto* p = reinterpret_cast<const uint8_t*>(native.constData());
  const qsizetype size = native.size();
  for (qsizetype i = 0; i < size;) {
    char32_t code = 0;
    const int length = CharacterLength(p + i, size - i, code);
    if (length == 0) {
      // Just one byte is kept before decoding resumes, so in C3 28 the C3 becomes 0xDCC3 and the
      // "(" is still read normally. The byte is at least 0x80 here, as lower ones have length 1.
      path += QChar(char16_t(kFirstKept + (p[i] - 0x80)));
      ++i;
      continue;
    }
    path += QString::fromUcs4(&code, 1);
    i += length;
  }
  return path;
}

QByteArray NativeFromPath(const QString& path) {
  QByteArray native;
  native.reserve(path.size());
  qsizetype plainFrom = 0;
  const auto flush = [&](qsizetype upTo) {
    if (upTo > plainFrom) native += path.mid(plainFrom, upTo - plainFrom).toUtf8();
  };
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t c = path[i].unicode();
    // A pair is skipped whole because its low half can lie in the kept range: U+10080 is D800
    // DC80.
    if (QChar::isHighSurrogate(c) && i + 1 < path.size() && QChar::isLowSurrogate(path[i + 1].unicode())) {
      ++i;  // a whole character beyond the first plane
      continue;
    }
    if (!IsKept(c)) continue;
    flush(i);
    native += char(0x80 + (c - kFirstKept));
    plainFrom = i + 1;
  }
  // Converts the text after the last kept byte, or the whole path when there was none.
  flush(path.size());
  return native;
}

bool HasForeignBytes(const QString& path) {
  for (QChar c : path)
    if (IsKept(c.unicode())) return true;
  return false;
}

QString DisplayPath(const QString& path) {
  QString shown = path;
  for (QChar& c : shown)
    if (IsKept(c.unicode())) c = QChar(QChar::ReplacementCharacter);
  return shown;
}

}  // namespace kadrio
