// Times `tessaron verify` of a whole world against reading the files it
// checks once into memory: the tile data, the art and its index, and every
// map's terrain, statics and patch files. Both run on warm files (one read
// of everything first). Run it on a full-size world, such as the sample world:
//   verify_bench build/bin/sampleworld

#include "batch/verifycommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// The files verify reads, as far as the folder has them.
QStringList checkedFiles(const QString &dir)
{
    QStringList names{QStringLiteral("tiledata.mul"), QStringLiteral("artidx.mul"), QStringLiteral("art.mul"),
                      QStringLiteral("artLegacyMUL.uop")};
    for (int map = 0; map < 6; ++map) {
        const QString digit = QString::number(map);
        for (const char *kind : {"map", "staidx", "statics", "mapdifl", "mapdif", "stadifl", "stadifi", "stadif"})
            names << QLatin1String(kind) + digit + QStringLiteral(".mul");
        names << QStringLiteral("map") + digit + QStringLiteral("LegacyMUL.uop");
    }
    QStringList paths;
    for (const QString &name : std::as_const(names)) {
        const QString path = QDir(dir).filePath(name);
        if (QFile::exists(path))
            paths << path;
    }
    return paths;
}

// Reads each file whole, as a minimal checker would before looking at it.
qint64 readOnce(const QStringList &paths)
{
    qint64 bytes = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll().size();
    }
    return bytes;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: verify_bench DATA_DIR\n", stderr);
        return 2;
    }
    const QString dir = arguments.at(1);
    const QStringList paths = checkedFiles(dir);
    readOnce(paths);

    QElapsedTimer timer;
    timer.start();
    const qint64 bytes = readOnce(paths);
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const int exitCode = VerifyCommand::run({VerifyCommand::name(), QStringLiteral("--data"), dir});
    const double verifyMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%lld files, %lld bytes: read once %.0f ms, verify %.0f ms (exit %d), ratio %.2f (target 3)\n",
                qint64(paths.size()), bytes, readMs, verifyMs, exitCode, verifyMs / readMs);
    return exitCode == 2 ? 1 : 0;
}
