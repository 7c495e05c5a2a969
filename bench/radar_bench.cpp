// Times the radar image of a Tokuno-size facet (1448 x 1448 cells, statics on
// every seventh cell) in a 400 x 300 pixel view: scrolling by 5 cells and
// growing the view by 10 pixels, each against a full rebuild of the same view
// measured in the same run. Then times the image of the whole facet at scale 1
// from a newly opened facet against a minimal reader that reads each file once
// and computes the same colours.

#include "data/radarcol.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "mapfilewriter.h"
#include "radar/radarimage.h"
#include "radarcolwriter.h"
#include "staticswriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int Blocks = 181;
constexpr int Rounds = 20;
constexpr int WholeRounds = 3;

// Mean milliseconds of one call of step over rounds calls.
double timed(const std::function<void(int)> &step, int rounds = Rounds)
{
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round)
        step(round);
    return double(timer.nsecsElapsed()) / 1e6 / rounds;
}

QByteArray wholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The radar colour as the facet computes it: 5-bit channels times 8 behind an
// alpha of 0xFE.
quint32 argb(quint32 c)
{
    return (0xFEu << 24) | (((c >> 10) & 0x1F) << 19) | (((c >> 5) & 0x1F) << 11) | ((c & 0x1F) << 3);
}

// The floor for a full radar image: each file read once, each cell's colour
// taken from its terrain or its highest static.
QImage minimalRadar(const QString &dir, const RadarCol &colors)
{
    const QByteArray map = wholeFile(dir + QStringLiteral("/map4.mul"));
    const QByteArray index = wholeFile(dir + QStringLiteral("/staidx4.mul"));
    const QByteArray data = wholeFile(dir + QStringLiteral("/statics4.mul"));
    const auto *mapBytes = reinterpret_cast<const uchar *>(map.constData());
    const auto *indexBytes = reinterpret_cast<const uchar *>(index.constData());
    const auto *dataBytes = reinterpret_cast<const uchar *>(data.constData());
    QImage image(Blocks * 8, Blocks * 8, QImage::Format_ARGB32_Premultiplied);
    for (int b = 0; b < Blocks * Blocks; ++b) {
        // Draw order without tile data: a static sorts one above its
        // altitude and above terrain at the same height; of equal statics
        // the later record is drawn last.
        int top[64];
        int topKey[64];
        const uchar *cell = mapBytes + qsizetype(b) * 196 + 4;
        for (int i = 0; i < 64; ++i, cell += 3) {
            top[i] = qFromLittleEndian<quint16>(cell);
            topKey[i] = qint8(cell[2]) * 2;
        }
        const qint32 offset = qFromLittleEndian<qint32>(indexBytes + qsizetype(b) * 12);
        const qint32 length = qFromLittleEndian<qint32>(indexBytes + qsizetype(b) * 12 + 4);
        if (offset >= 0 && length > 0 && qint64(offset) + length <= data.size()) {
            for (const uchar *r = dataBytes + offset; r + 7 <= dataBytes + offset + length; r += 7) {
                const int i = r[3] * 8 + r[2];
                const int key = (qint8(r[4]) + 1) * 2 + 1;
                if (r[2] < 8 && r[3] < 8 && key >= topKey[i]) {
                    top[i] = 0x4000 + qFromLittleEndian<quint16>(r);
                    topKey[i] = key;
                }
            }
        }
        const int x0 = (b / Blocks) * 8;
        const int y0 = (b % Blocks) * 8;
        for (int y = 0; y < 8; ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y0 + y)) + x0;
            for (int x = 0; x < 8; ++x)
                line[x] = argb(colors.color(top[y * 8 + x]));
        }
    }
    return image;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    MapFileWriter map(Blocks, Blocks);
    StaticsWriter statics(Blocks, Blocks);
    for (int x = 0; x < Blocks * 8; ++x) {
        for (int y = 0; y < Blocks * 8; ++y) {
            map.setCell(x, y, quint16(1 + (x * 7 + y * 13) % 900), 0);
            if ((x + y) % 7 == 0)
                statics.addStatic(x, y, quint16(100 + x % 50), 0);
        }
    }
    RadarColWriter colors;
    for (int i = 0; i < RadarColWriter::EntryCount; ++i)
        colors.setColor(i, quint16((i * 2731 + 17) & 0x7FFF));
    if (!map.write(dir.filePath(QStringLiteral("map4.mul")))
        || !statics.write(dir.filePath(QStringLiteral("staidx4.mul")), dir.filePath(QStringLiteral("statics4.mul")))
        || !colors.write(dir.filePath(QStringLiteral("radarcol.mul")))) {
        std::fprintf(stderr, "cannot write the facet\n");
        return 1;
    }
    TileData tileData;
    RadarCol radarColors;
    radarColors.load(dir.filePath(QStringLiteral("radarcol.mul")));
    Facet facet(dir.path(), 4, &tileData, &radarColors);

    const QSize view(400, 300);
    RadarImage radar(&facet, 0);
    radar.resize(view);

    // A move by the view's height or more rebuilds the whole image; the view
    // needs far more blocks than the facet caches, so every rebuild reads them.
    const double rebuild = timed([&](int round) { radar.shiftVertical((round + 1) * 300 % 1200, view); });
    radar.shiftVertical(0, view);
    const double scroll = timed([&](int round) { radar.shiftHorizontal((round + 1) * 5, view); });
    const double grow = timed([&](int round) {
        radar.resize(QSize(view.width() + 10 * (round % 2), view.height()));
    });

    // The whole facet from a newly opened facet, whose cache holds nothing yet.
    const QSize whole(Blocks * 8, Blocks * 8);
    QImage fromFacet;
    const double facetRadar = timed([&](int) {
        Facet fresh(dir.path(), 4, &tileData, &radarColors);
        RadarImage image(&fresh, 0);
        image.rebuild(whole);
        fromFacet = image.image();
    }, WholeRounds);
    QImage floor;
    const double minimal = timed([&](int) { floor = minimalRadar(dir.path(), radarColors); }, WholeRounds);

    std::printf("full rebuild of 400 x 300 cells: %.2f ms (baseline)\n", rebuild);
    std::printf("scroll by 5 columns:             %.2f ms (%.3f x baseline)\n", scroll, scroll / rebuild);
    std::printf("grow or shrink by 10 columns:    %.2f ms (%.3f x baseline)\n", grow, grow / rebuild);
    std::printf("whole facet, minimal reader:     %.2f ms (floor)\n", minimal);
    std::printf("whole facet, newly opened facet: %.2f ms (%.2f x floor)%s\n", facetRadar, facetRadar / minimal,
                fromFacet == floor ? "" : " IMAGES DIFFER");
    return 0;
}
