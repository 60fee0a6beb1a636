// Raw CCITT Group 3 fax streams (no TIFF wrapper). Such a stream stores no
// width or height: the width is measured by decoding the first lines with the
// T.4 one-dimensional code tables, the rows are the EOL-started lines before the
// end-of-page run, and the stream is then wrapped in a minimal TIFF for libtiff
// to decode. Files that already are TIFF go to the TIFF reader.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// T.4 modified Huffman codes: terminating codes for runs 0..63, make-up codes
// for 64..1728 in steps of 64, and the make-up codes 1792..2560 shared by both colours.
const char* const kWhiteTerminating[] = {
    "00110101", "000111", "0111", "1000", "1011", "1100", "1110", "1111", "10011", "10100", "00111", "01000",
    "001000", "000011", "110100", "110101", "101010", "101011", "0100111", "0001100", "0001000", "0010111",
    "0000011", "0000100", "0101000", "0101011", "0010011", "0100100", "0011000", "00000010", "00000011",
    "00011010", "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111",
    "00101000", "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101",
    "00001010", "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101",
    "01011000", "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011",
    "00110100",
};
const char* const kWhiteMakeUp[] = {
    "11011", "10010", "010111", "0110111", "00110110", "00110111", "01100100", "01100101", "01101000",
    "01100111", "011001100", "011001101", "011010010", "011010011", "011010100", "011010101", "011010110",
    "011010111", "011011000", "011011001", "011011010", "011011011", "010011000", "010011001", "010011010",
    "011000", "010011011",
};
const char* const kBlackTerminating[] = {
    "0000110111", "010", "11", "10", "011", "0011", "0010", "00011", "000101", "000100", "0000100", "0000101",
    "0000111", "00000100", "00000111", "000011000", "0000010111", "0000011000", "0000001000", "00001100111",
    "00001101000", "00001101100", "00000110111", "00000101000", "00000010111", "00000011000", "000011001010",
    "000011001011", "000011001100", "000011001101", "000001101000", "000001101001", "000001101010",
    "000001101011", "000011010010", "000011010011", "000011010100", "000011010101", "000011010110",
    "000011010111", "000001101100", "000001101101", "000011011010", "000011011011", "000001010100",
    "000001010101", "000001010110", "000001010111", "000001100100", "000001100101", "000001010010",
    "000001010011", "000000100100", "000000110111", "000000111000", "000000100111", "000000101000",
    "000001011000", "000001011001", "000000101011", "000000101100", "000001011010", "000001100110",
    "000001100111",
};
const char* const kBlackMakeUp[] = {
    "0000001111", "000011001000", "000011001001", "000001011011", "000000110011", "000000110100",
    "000000110101", "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101",
};
const char* const kExtendedMakeUp[] = {
    "00000001000", "00000001100", "00000001101", "000000010010", "000000010011", "000000010100",
    "000000010101", "000000010110", "000000010111", "000000011100", "000000011101", "000000011110",
    "000000011111",
};

constexpr int kProbeLines = 24;     // lines decoded to measure the width
constexpr int kMaxLineWidth = 32768;

// Code (length << 16 | bits) to run length, one table per colour.
struct CodeTables {
  std::unordered_map<uint32_t, int> colour[2];
  CodeTables() {
    auto add = [](std::unordered_map<uint32_t, int>& table, const char* bits, int run) {
      uint32_t code = 0, length = 0;
      for (const char* p = bits; *p; ++p, ++length) code = code << 1 | uint32_t(*p == '1');
      table[length << 16 | code] = run;
    };
    for (int i = 0; i < 64; ++i) {
      add(colour[0], kWhiteTerminating[i], i);
      add(colour[1], kBlackTerminating[i], i);
    }
    for (int i = 0; i < 27; ++i) {
      add(colour[0], kWhiteMakeUp[i], 64 * (i + 1));
      add(colour[1], kBlackMakeUp[i], 64 * (i + 1));
    }
    for (int i = 0; i < 13; ++i) {
      add(colour[0], kExtendedMakeUp[i], 1792 + 64 * i);
      add(colour[1], kExtendedMakeUp[i], 1792 + 64 * i);
    }
  }
};

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size, bool lsbFirst) : data_(data), bits_(size * 8), lsb_(lsbFirst) {}
  size_t bits() const { return bits_; }
  int Bit(size_t i) const {
    const uint8_t byte = data_[i >> 3];
    return lsb_ ? (byte >> (i & 7)) & 1 : (byte >> (7 - (i & 7))) & 1;
  }
  // True when an EOL (at least 11 zeros, then a one) starts at `i`; `end` gets the bit after it.
  bool EolAt(size_t i, size_t* end) const {
    size_t zeros = 0;
    while (i + zeros < bits_ && !Bit(i + zeros)) ++zeros;
    if (zeros < 11 || i + zeros >= bits_) return false;
    *end = i + zeros + 1;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t bits_;
  bool lsb_;
};

// The width of the one-dimensional line starting at `pos`, which must end in an EOL
// (`next` is then the bit after that EOL). Nothing when the line does not decode.
std::optional<int> LineWidth(const BitReader& in, const CodeTables& tables, size_t pos, size_t* next) {
  int width = 0, colour = 0;
  while (pos < in.bits()) {
    if (in.EolAt(pos, next)) return width;
    // One run: make-up codes, then a terminating code.
    uint32_t code = 0;
    int length = 0, run = -1;
    while (length < 13 && pos < in.bits()) {
      code = code << 1 | uint32_t(in.Bit(pos++));
      ++length;
      const auto it = tables.colour[colour].find(uint32_t(length) << 16 | code);
      if (it != tables.colour[colour].end()) { run = it->second; break; }
    }
    if (run < 0) return std::nullopt;
    width += run;
    if (width > kMaxLineWidth) return std::nullopt;
    if (run < 64) colour ^= 1;
  }
  return std::nullopt;
}

struct Layout {
  int width = 0;
  int64_t rows = 0;
  bool twoDimensional = false;
  bool lsbFirst = false;
};

std::optional<Layout> Measure(const uint8_t* data, size_t size, bool lsbFirst, const CodeTables& tables) {
  const BitReader in(data, size, lsbFirst);
  // The first EOL, which must come before any one bit.
  size_t pos = 0;
  while (pos < in.bits() && !in.Bit(pos)) ++pos;
  if (pos < 11) return std::nullopt;
  ++pos;
  for (int twoD = 0; twoD < 2; ++twoD) {
    std::map<int, int> seen;
    size_t at = pos;
    int lines = 0;
    for (; lines < kProbeLines; ++lines) {
      if (twoD) {
        if (at >= in.bits() || !in.Bit(at)) break;  // a 1-D line is tagged 1; a 2-D one cannot be measured
        ++at;
      }
      size_t next = 0;
      const std::optional<int> w = LineWidth(in, tables, at, &next);
      if (!w) break;
      if (*w > 0) ++seen[*w];
      at = next;
      if (twoD) break;  // later lines are coded against the line above
    }
    if (seen.empty()) continue;
    const auto best = std::max_element(seen.begin(), seen.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (!twoD && (lines < std::min(3, kProbeLines) && lines < 1)) continue;
    if (!twoD && seen.size() > 1 && best->second < 2) continue;
    Layout layout;
    layout.width = best->first;
    layout.twoDimensional = twoD != 0;
    layout.lsbFirst = lsbFirst;
    // Rows: EOLs followed by coded data (the end-of-page run is EOLs in a row).
    size_t scan = pos;
    while (scan < in.bits()) {
      size_t p = scan + (twoD ? 1 : 0), end = 0;
      while (p < in.bits() && !in.Bit(p)) ++p;  // fill bits, or the start of another EOL
      if (p >= in.bits()) break;
      const size_t zeros = p - scan - (twoD ? 1 : 0);
      if (zeros >= 11) { scan = p + 1; continue; }  // an empty line: part of the end-of-page run
      ++layout.rows;
      // Skip to the next EOL.
      size_t q = p;
      bool found = false;
      while (q < in.bits()) {
        if (!in.Bit(q) && in.EolAt(q, &end)) { found = true; break; }
        ++q;
      }
      if (!found) break;
      scan = end;
    }
    if (layout.rows > 0) return layout;
  }
  return std::nullopt;
}

void Put16(QByteArray& out, uint16_t v) { out.append(char(v & 0xff)).append(char(v >> 8)); }
void Put32(QByteArray& out, uint32_t v) { Put16(out, uint16_t(v & 0xffff)); Put16(out, uint16_t(v >> 16)); }

// A little-endian TIFF with one strip holding the whole fax stream.
QByteArray WrapInTiff(const QByteArray& fax, const Layout& layout) {
  struct Entry { uint16_t tag, type; uint32_t value; };
  const uint32_t rows = uint32_t(layout.rows);
  const std::array<Entry, 11> entries = {{
      {256, 4, uint32_t(layout.width)}, {257, 4, rows}, {258, 3, 1}, {259, 3, 3}, {262, 3, 0},
      {266, 3, layout.lsbFirst ? 2u : 1u}, {273, 4, 0}, {277, 3, 1}, {278, 4, rows},
      {279, 4, uint32_t(fax.size())}, {292, 4, layout.twoDimensional ? 1u : 0u}}};
  const uint32_t dataOffset = 8 + 2 + uint32_t(entries.size()) * 12 + 4;
  QByteArray out("II*\0", 4);
  Put32(out, 8);
  Put16(out, uint16_t(entries.size()));
  for (const Entry& e : entries) {
    Put16(out, e.tag);
    Put16(out, e.type);
    Put32(out, 1);
    const uint32_t value = e.tag == 273 ? dataOffset : e.value;
    if (e.type == 3) { Put16(out, uint16_t(value)); Put16(out, 0); }
    else Put32(out, value);
  }
  Put32(out, 0);
  out.append(fax);
  return out;
}

}  // namespace

QImage ReadFax(const QByteArray& bytes) {
  if (bytes.size() >= 4 && (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)) ||
                            bytes.startsWith(QByteArray("II+\0", 4)) || bytes.startsWith(QByteArray("MM\0+", 4))))
    return ReadTiff(bytes);
  if (bytes.size() > int64_t(UINT32_MAX) - 4096) Fail("the fax file is too large");
  static const CodeTables tables;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  std::optional<Layout> layout = Measure(data, size_t(bytes.size()), false, tables);
  if (!layout) layout = Measure(data, size_t(bytes.size()), true, tables);
  if (!layout) Fail("not a readable Group 3 fax stream (no coded lines found)");
  CheckPictureSize(layout->width, layout->rows);
  return ReadTiff(WrapInTiff(bytes, *layout));
}

}  // namespace kadrio::formats
