// Times export-radar's picture of a whole facet at scale 1 against a minimal
// reader of the same files: the map, statics index and statics read whole,
// each cell coloured by its highest static or else its land tile. Run it on
// a full-size world, such as the sample world:
//   exportradar_bench build/bin/sampleworld [map number]

#include "batch/exportradarcommand.h"
#include "data/radarcol.h"
#include "data/tiledata.h"
#include "facet/basemap.h"
#include "facet/facet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cstdio>

namespace {

// A file that cannot be opened gives an empty array, so the bounds checks below turn every cell
// into tile 0, with no statics and colour 0.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Widens a 15-bit colour by moving each 5-bit channel to the top of its byte, with full alpha; for
// example 0x7FFF becomes 0xFFF8F8F8.
QRgb toRgb(quint16 c)
{
    return 0xFF000000u | (((c >> 10) & 0x1F) << 19) | (((c >> 5) & 0x1F) << 11) | ((c & 0x1F) << 3);
}

// The minimal reader: no cache, no patches, no tile heights.
QImage minimalRadar(const QString &dir, int mapIndex, int blockWidth, int blockHeight)
{
    const QString digit = QString::number(mapIndex);
    const QByteArray map = readAll(dir + QStringLiteral("/map") + digit + QStringLiteral(".mul"));
    const QByteArray index = readAll(dir + QStringLiteral("/staidx") + digit + QStringLiteral(".mul"));
    const QByteArray statics = readAll(dir + QStringLiteral("/statics") + digit + QStringLiteral(".mul"));
    const QByteArray colors = readAll(dir + QStringLiteral("/radarcol.mul"));
    // A radar colour entry past the end of the file reads as 0, which is black.
    const auto color = [&colors](int entry) {
        return entry * 2 + 2 <= colors.size() ? qFromLittleEndian<quint16>(colors.constData() + entry * 2) : 0;
    };
    QImage image(blockWidth * 8, blockHeight * 8, QImage::Format_RGB32);
    for (int bx = 0; bx < blockWidth; ++bx) {
        for (int by = 0; by < blockHeight; ++by) {
            // Blocks are numbered column by column: block (bx, by) is bx * blockHeight + by, so
            // the map and statics index are read in the same order.
            const qint64 block = qint64(bx) * blockHeight + by;
            int top[8][8];
            int topZ[8][8];
            for (int i = 0; i < 64; ++i) {
                // A map block is 196 bytes: 4 skipped bytes, then 64 cells of 3 bytes each (a
                // little-endian id and a signed height), with cell i at x = i % 8, y = i / 8; for
                // example cell 9 of block 2 starts at 2 * 196 + 4 + 27 = 423.
                const qint64 at = block * 196 + 4 + i * 3;
                top[i % 8][i / 8] = at + 3 <= map.size() ? qFromLittleEndian<quint16>(map.constData() + at) : 0;
                topZ[i % 8][i / 8] = at + 3 <= map.size() ? qint8(map.at(at + 2)) : 0;
            }
            // Index records are 12 bytes, of which only the offset and length are read; a negative
            // offset, a length of 0 or less, or a range past the statics data leaves the block
            // with its land colours.
            if (block * 12 + 12 <= index.size()) {
                const qint32 offset = qFromLittleEndian<qint32>(index.constData() + block * 12);
                const qint32 length = qFromLittleEndian<qint32>(index.constData() + block * 12 + 4);
                if (offset >= 0 && length > 0 && qint64(offset) + length <= statics.size()) {
                    // Statics records are 7 bytes: the id at 0, x and y at 2 and 3 (only their low
                    // 3 bits are kept), and a signed height at 4; a short record at the end is
                    // skipped.
                    for (qint32 r = 0; r + 7 <= length; r += 7) {
                        const char *record = statics.constData() + offset + r;
                        const int x = quint8(record[2]) & 7;
                        const int y = quint8(record[3]) & 7;
                        // Using >= means a static at the same height as the land, or as an earlier
                        // static, replaces it, so the later record wins ties.
                        if (qint8(record[4]) >= topZ[x][y]) {
                            topZ[x][y] = qint8(record[4]);
                            // Static colour entries follow the 0x4000 land entries in the radar
                            // colour table.
                            top[x][y] = 0x4000 + qFromLittleEndian<quint16>(record);
                        }
                    }
                }
            }
            for (int y = 0; y < 8; ++y) {
                // The pixel row is written directly; each pixel takes 4 bytes in Format_RGB32, and
                // the row is offset by bx * 8 pixels.
                QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(by * 8 + y)) + bx * 8;
                for (int x = 0; x < 8; ++x)
                    line[x] = toRgb(color(top[x][y]));
            }
        }
    }
    return image;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: exportradar_bench DATA_DIR [map number]\n", stderr);
        return 2;
    }
    const QString dir = arguments.at(1);
    // A missing map number means map 0, and so does one that does not parse, since toInt returns
    // 0.
    const int mapIndex = arguments.size() > 2 ? arguments.at(2).toInt() : 0;
    TileData tileData;
    RadarCol colors;
    if (!tileData.load(dir + QStringLiteral("/tiledata.mul")) || !colors.load(dir + QStringLiteral("/radarcol.mul")))
        return 1;
    Facet facet(dir, mapIndex, &tileData, &colors);
    if (!facet.isValid()) {
        std::fprintf(stderr, "map %d cannot be opened in %s\n", mapIndex, qPrintable(dir));
        return 1;
    }
    const QRect whole(0, 0, facet.blockWidth() * 8, facet.blockHeight() * 8);

    QElapsedTimer timer;
    timer.start();
    const QImage minimal = minimalRadar(dir, mapIndex, facet.blockWidth(), facet.blockHeight());
    const double minimalMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const QImage exported = ExportRadarCommand::render(&facet, 0, whole, 1, QString());
    const double exportMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("map %d, %d x %d cells: minimal reader %.0f ms, export-radar %.0f ms, ratio %.2f (target 2)\n",
                mapIndex, whole.width(), whole.height(), minimalMs, exportMs, exportMs / minimalMs);
    // The exit code is 1 when either picture came out null, even though the timings have already
    // been printed.
    return minimal.isNull() || exported.isNull() ? 1 : 0;
}
