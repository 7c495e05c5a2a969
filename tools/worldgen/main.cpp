#include "worldgen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: worldgen [--small] [--seed N] [--program-dir DIR] [--replace] <output folder>\n"
               "       worldgen [--small] [--seed N] --stamp\n"
               "Writes the game files of the sample world into the output folder and, with\n"
               "--program-dir, palette.xml and multi.xml into DIR. An existing output folder is\n"
               "kept unless --replace is given; it is then renamed to <output folder>.previous.\n"
               "--stamp prints what the world's worldgen.stamp file holds when this generator\n"
               "makes it with these options, so scripts can tell a stale world.\n",
               stderr);
    return 2;
}

bool fail(const QString &text)
{
    std::fprintf(stderr, "worldgen: %s\n", qPrintable(text));
    return false;
}

// Builds the world in a sibling work folder and renames it into place, so an
// interrupted run never leaves a half-written world under the output name.
bool generate(WorldGen &world, const QString &output, bool replace)
{
    const QString target = QDir::cleanPath(QFileInfo(output).absoluteFilePath());
    const QString work = target + QStringLiteral(".partial");
    const QString previous = target + QStringLiteral(".previous");
    const bool exists = QFileInfo::exists(target);
    if (exists && !replace)
        return fail(target + QStringLiteral(" exists; use --replace to generate it again"));
    if (QFileInfo::exists(work) && !QDir(work).removeRecursively())
        return fail(QStringLiteral("cannot remove the unfinished ") + work);
    if (!world.writeGameFiles(work))
        return fail(QStringLiteral("cannot write the game files into ") + work);
    QSaveFile stamp(work + QStringLiteral("/worldgen.stamp"));
    if (!stamp.open(QIODevice::WriteOnly) || stamp.write(world.stamp().toUtf8()) < 0 || !stamp.commit())
        return fail(QStringLiteral("cannot write the stamp file"));
    if (exists) {
        if (QFileInfo::exists(previous) && !QDir(previous).removeRecursively())
            return fail(QStringLiteral("cannot remove ") + previous);
        if (!QDir().rename(target, previous))
            return fail(QStringLiteral("cannot move ") + target + QStringLiteral(" aside"));
    }
    if (!QDir().rename(work, target))
        return fail(QStringLiteral("cannot rename ") + work + QStringLiteral(" to ") + target);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool small = false;
    bool replace = false;
    bool printStamp = false;
    quint32 seed = 1;
    QString programDir;
    QString output;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QStringLiteral("--small")) {
            small = true;
        } else if (arg == QStringLiteral("--replace")) {
            replace = true;
        } else if (arg == QStringLiteral("--stamp")) {
            printStamp = true;
        } else if (arg == QStringLiteral("--seed") && !args.isEmpty()) {
            bool ok = false;
            seed = args.takeFirst().toUInt(&ok);
            if (!ok)
                return usage();
        } else if (arg == QStringLiteral("--program-dir") && !args.isEmpty()) {
            programDir = args.takeFirst();
        } else if (arg.startsWith(QLatin1Char('-')) || !output.isEmpty()) {
            return usage();
        } else {
            output = arg;
        }
    }
    WorldGen world(seed, small);
    if (printStamp && output.isEmpty()) {
        QTextStream(stdout) << world.stamp();
        return 0;
    }
    if (output.isEmpty() || printStamp)
        return usage();

    QElapsedTimer timer;
    timer.start();
    if (!generate(world, output, replace))
        return 1;
    if (!programDir.isEmpty() && !WorldGen::writeProgramFiles(programDir)) {
        fail(QStringLiteral("cannot write palette.xml and multi.xml into ") + programDir);
        return 1;
    }
    QTextStream(stdout) << "worldgen: wrote " << (small ? "a small" : "the") << " world with seed " << seed << " to "
                        << output << " in " << timer.elapsed() / 1000.0 << " s\n";
    return 0;
}
