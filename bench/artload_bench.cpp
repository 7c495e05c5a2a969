// Times loading the art of a client with every land tile and 0x10000 statics
// (each load reads every static's size to size the scratch buffer) from the
// art package, against the same art from artidx.mul and art.mul in the same
// run.

#include "artwriter.h"
#include "data/art.h"
#include "texmapwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Rounds = 5;
constexpr int StaticSide = 12;

// Mean milliseconds of one load and item count change over Rounds loads.
double timedLoad(const QString &artIdx, const QString &artMul, const QString &texIdx, const QString &texMaps)
{
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < Rounds; ++round) {
        Art art;
        if (!art.load(artIdx, artMul, texIdx, texMaps))
            return -1;
        art.setItemCount(Art::MaxItemCount);
    }
    return double(timer.nsecsElapsed()) / 1e6 / Rounds;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir mulDir;
    QTemporaryDir packageDir;
    if (!mulDir.isValid() || !packageDir.isValid())
        return 1;

    ArtWriter writer(ArtWriter::NewerEntryCount);
    const QVector<quint16> land(ArtWriter::LandSide * ArtWriter::LandSide, 0x1234);
    for (int id = 0; id < ArtWriter::StaticBase; ++id)
        writer.setLand(id, land);
    const QVector<quint16> pixels(StaticSide * StaticSide, 0x4321);
    for (int id = 0; id < Art::MaxItemCount; ++id)
        writer.setStatic(id, StaticSide, StaticSide, pixels);
    const QString texIdx = mulDir.filePath(QStringLiteral("texidx.mul"));
    const QString texMaps = mulDir.filePath(QStringLiteral("texmaps.mul"));
    const QString artIdx = mulDir.filePath(QStringLiteral("artidx.mul"));
    const QString artMul = mulDir.filePath(QStringLiteral("art.mul"));
    const QString package = packageDir.filePath(QStringLiteral("artLegacyMUL.uop"));
    if (!writer.write(artIdx, artMul) || !writer.writePackage(package) || !TexMapWriter().write(texIdx, texMaps))
        return 1;

    // Warm the page cache and the entry name hashes for both.
    timedLoad(artIdx, artMul, texIdx, texMaps);
    timedLoad(QString(), package, texIdx, texMaps);
    const double mul = timedLoad(artIdx, artMul, texIdx, texMaps);
    const double uop = timedLoad(QString(), package, texIdx, texMaps);
    if (mul < 0 || uop < 0)
        return 1;
    std::printf("art load, 0x4000 land + 0x10000 statics: art.mul %.1f ms, artLegacyMUL.uop %.1f ms (%.2fx)\n",
                mul, uop, uop / mul);
    return 0;
}
