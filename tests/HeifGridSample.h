#pragma once
// A HEIC file holding a grid of HEVC tiles, as phones write them: each tile encoded by libheif
// as a picture of its own, then laid into a new file whose primary item is the grid, with the
// turns and mirrorings given (written in that order as irot and imir of the grid).
#include <QByteArray>
#include <QImage>
#include <QtEndian>
#include <stdexcept>
#include <utility>
#include <vector>

#include "HeifWebpSamples.h"

namespace kadrio::test {

struct GridLayout {
  int columns = 3, rows = 2;
  int tileWidth = 64, tileHeight = 64;
  int width = 170, height = 100;            // the canvas: the last column and row partly shown
  std::vector<std::pair<char, int>> turns;  // {'r', quarter turns anticlockwise} or {'m', imir axis}
  int quality = 92;
};

namespace grid {

inline QByteArray U32(uint32_t v) {
  QByteArray b(4, '\0');
  qToBigEndian(v, b.data());
  return b;
}
inline QByteArray U16(uint16_t v) {
  QByteArray b(2, '\0');
  qToBigEndian(v, b.data());
  return b;
}
inline QByteArray Box(const char* type, const QByteArray& payload) {
  return U32(uint32_t(8 + payload.size())) + QByteArray(type, 4) + payload;
}
inline QByteArray FullBox(const char* type, int version, int flags, const QByteArray& payload) {
  return Box(type, U32(uint32_t(version) << 24 | uint32_t(flags)) + payload);
}
// The payload of the first box of `type` in a file libheif wrote.
inline QByteArray Payload(const QByteArray& file, const char* type) {
  const qsizetype at = file.indexOf(QByteArray(type, 4));
  if (at < 4) throw std::runtime_error(std::string("no box ") + type);
  const uint32_t size = qFromBigEndian<uint32_t>(file.constData() + at - 4);
  return file.mid(at + 4, qsizetype(size) - 8);
}

}  // namespace grid

inline QByteArray EncodeHeifGrid(const QImage& canvas, const GridLayout& g) {
  using namespace grid;
  const int tiles = g.columns * g.rows;
  std::vector<QByteArray> configs, data;
  for (int t = 0; t < tiles; ++t) {
    const QImage tile = canvas.copy((t % g.columns) * g.tileWidth, (t / g.columns) * g.tileHeight, g.tileWidth,
                                    g.tileHeight);
    HeifOptions o;
    o.quality = g.quality;
    const QByteArray file = EncodeHeif(tile, o);
    configs.push_back(Payload(file, "hvcC"));
    data.push_back(Payload(file, "mdat"));
  }
  const auto meta = [&](uint32_t mdatStart) {
    QByteArray infe;
    infe += FullBox("infe", 2, 0, U16(1) + U16(0) + "grid" + QByteArray(1, '\0'));
    for (int t = 0; t < tiles; ++t) infe += FullBox("infe", 2, 1, U16(uint16_t(2 + t)) + U16(0) + "hvc1" + QByteArray(1, '\0'));
    QByteArray dimg = U16(1) + U16(uint16_t(tiles));
    for (int t = 0; t < tiles; ++t) dimg += U16(uint16_t(2 + t));
    // Properties: 1 the tiles' size, 2 the canvas size, then the turns, then one hvcC a tile.
    QByteArray ipco = FullBox("ispe", 0, 0, U32(uint32_t(g.tileWidth)) + U32(uint32_t(g.tileHeight)));
    ipco += FullBox("ispe", 0, 0, U32(uint32_t(g.width)) + U32(uint32_t(g.height)));
    for (const auto& [kind, value] : g.turns) ipco += Box(kind == 'r' ? "irot" : "imir", QByteArray(1, char(value)));
    for (const QByteArray& config : configs) ipco += Box("hvcC", config);
    const int firstConfig = 3 + int(g.turns.size());
    QByteArray ipma = U32(uint32_t(1 + tiles));
    ipma += U16(1) + QByteArray(1, char(1 + g.turns.size())) + QByteArray(1, char(2));
    for (size_t i = 0; i < g.turns.size(); ++i) ipma += QByteArray(1, char(0x80 | (3 + int(i))));
    for (int t = 0; t < tiles; ++t)
      ipma += U16(uint16_t(2 + t)) + QByteArray(1, char(2)) + QByteArray(1, char(0x80 | (firstConfig + t))) +
              QByteArray(1, char(1));
    QByteArray iloc = QByteArray(1, char(0x44)) + QByteArray(1, '\0') + U16(uint16_t(1 + tiles));
    iloc += U16(1) + U16(1) + U16(0) + U16(1) + U32(0) + U32(8);  // the descriptor, in idat
    uint32_t offset = mdatStart;
    for (int t = 0; t < tiles; ++t) {
      iloc += U16(uint16_t(2 + t)) + U16(0) + U16(0) + U16(1) + U32(offset) + U32(uint32_t(data[size_t(t)].size()));
      offset += uint32_t(data[size_t(t)].size());
    }
    const QByteArray descriptor = QByteArray(1, '\0') + QByteArray(1, '\0') + QByteArray(1, char(g.rows - 1)) +
                                  QByteArray(1, char(g.columns - 1)) + U16(uint16_t(g.width)) + U16(uint16_t(g.height));
    return FullBox("meta", 0, 0,
                   FullBox("hdlr", 0, 0, U32(0) + "pict" + U32(0) + U32(0) + U32(0) + QByteArray(1, '\0')) +
                       FullBox("pitm", 0, 0, U16(1)) + FullBox("iinf", 0, 0, U16(uint16_t(1 + tiles)) + infe) +
                       FullBox("iref", 0, 0, Box("dimg", dimg)) +
                       Box("iprp", Box("ipco", ipco) + FullBox("ipma", 0, 0, ipma)) + FullBox("iloc", 1, 0, iloc) +
                       Box("idat", descriptor));
  };
  const QByteArray ftyp = Box("ftyp", QByteArray("heic") + U32(0) + "mif1" + "heic");
  const qsizetype metaSize = meta(0).size();
  QByteArray mdat;
  for (const QByteArray& d : data) mdat += d;
  return ftyp + meta(uint32_t(ftyp.size() + metaSize + 8)) + Box("mdat", mdat);
}

}  // namespace kadrio::test
