// Times the decoding of full-size clipboard payloads ("qx/statics", up to
// 16 MiB): one static per cell, and every cell stacked to the per-cell limit
// in reverse draw order. Also times decoding the same payload again, as a
// drag entering the view again does.

#include "view/mimemgr.h"
#include "view/tilegroup.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

// A group whose payload fills MimeMgr::MaxPayloadBytes but for a few bytes,
// tile i placed by place(i).
TileGroup fullGroup(const std::function<Tile(int)> &place)
{
    TileGroup group;
    // Version and reference strings, then one string per tile.
    qsizetype size = 64;
    for (int i = 0;; ++i) {
        const Tile t = place(i);
        size += 4 + 2 * t.toText().size();
        if (size > MimeMgr::MaxPayloadBytes)
            return group;
        group.add(t);
    }
}

Tile staticAt(int id, int x, int y, int z)
{
    Tile t(quint16(id), 0, qint16(z), TileKind::Static, nullptr);
    t.x = x;
    t.y = y;
    return t;
}

void report(const char *name, const TileGroup &group)
{
    const QByteArray bytes = MimeMgr::encodeBytes(group);
    MimeMgr mime(nullptr);
    int x = 0;
    int y = 0;
    qint16 z = 0;
    QElapsedTimer timer;
    timer.start();
    const int tiles = mime.decodeBytes(TileKind::Static, bytes, x, y, z).tileCount();
    const double first = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    mime.decodeBytes(TileKind::Static, bytes, x, y, z);
    const double again = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%-34s %5.1f MiB, %7d tiles: %8.1f ms, again %6.2f ms\n", name,
                double(bytes.size()) / (1024 * 1024), tiles, first, again);
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int PerCell = int(MimeMgr::MaxTilesPerCell);
    report("one static per cell",
           fullGroup([](int i) { return staticAt(1300, i % 30000 - 15000, i / 30000, 2); }));
    report("1024 per cell, reverse draw order", fullGroup([](int i) {
               const int cell = i / PerCell;
               return staticAt(1300 + i % 9, cell % 30000, cell / 30000, 100 - i % PerCell / 8);
           }));
    return 0;
}
