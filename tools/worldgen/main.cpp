/*
 * Parses the generator's command line, then either prints the stamp text for the chosen seed, size
 * and layout, or installs the generated world into the output folder and, if asked, writes
 * palette.xml and multi.xml into a program folder. All arguments are read before the WorldGen
 * object is built, so the order of options does not matter. The process exits with 0 on success, 1
 * when a write fails and 2 on bad usage.
 */
#include "worldgen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: worldgen [--small] [--seed N] [--layout classic|uop] [--program-dir DIR] [--replace]\n"
               "                <output folder>\n"
               "       worldgen [--small] [--seed N] [--layout classic|uop] --stamp\n"
               "Writes the game files of the sample world into the output folder and, with\n"
               "--program-dir, palette.xml and multi.xml into DIR. --layout uop writes the\n"
               "files of current clients: map and art packages, the newer tile data, Trammel's\n"
               "own map 1, Ter Mur (map 5) and MultiCollection.uop. An existing output folder is\n"
               "kept unless --replace is given; it is then renamed to <output folder>.previous.\n"
               "--stamp prints what the world's worldgen.stamp file holds when this generator\n"
               "makes it with these options, so scripts can tell a stale world.\n",
               stderr);
    return 2;
}

int fail(const QString &text)
{
    std::fprintf(stderr, "worldgen: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name. The loop takes words off the front, so an option that needs a
    // value can take the word after it.
    QStringList args = app.arguments().mid(1);
    bool small = false;
    bool replace = false;
    bool printStamp = false;
    quint32 seed = 1;
    WorldGen::Layout layout = WorldGen::Layout::Classic;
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
            // toUInt sets ok to false for words such as "-1", "abc" or numbers above 4294967295,
            // so these give usage instead of seed 0.
            seed = args.takeFirst().toUInt(&ok);
            if (!ok)
                return usage();
        } else if (arg == QStringLiteral("--layout") && !args.isEmpty()) {
            const QString name = args.takeFirst();
            if (name == QStringLiteral("classic"))
                layout = WorldGen::Layout::Classic;
            else if (name == QStringLiteral("uop"))
                layout = WorldGen::Layout::Uop;
            else
                return usage();
        } else if (arg == QStringLiteral("--program-dir") && !args.isEmpty()) {
            programDir = args.takeFirst();
        } else if (arg.startsWith(QLatin1Char('-')) || !output.isEmpty()) {
            return usage();
        } else {
            output = arg;
        }
    }
    // The world is built before the stamp check because the stamp text depends on the same seed,
    // size and layout that install() uses.
    WorldGen world(seed, small, layout);
    // "--stamp" on its own only prints. Giving "--stamp" together with an output folder is a usage
    // error, and so is giving neither.
    if (printStamp && output.isEmpty()) {
        QTextStream(stdout) << world.stamp();
        return 0;
    }
    if (output.isEmpty() || printStamp)
        return usage();

    // The time covers install() and the program files and is printed in seconds, so 2350 ms prints
    // as 2.35.
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!world.install(output, replace, error))
        return fail(error);
    // The program files are written only after the world is installed. If they fail, the installed
    // world stays in place and the exit code is 1.
    if (!programDir.isEmpty() && !WorldGen::writeProgramFiles(programDir))
        return fail(QStringLiteral("cannot write palette.xml and multi.xml into ") + programDir);
    QTextStream(stdout) << "worldgen: wrote " << (small ? "a small" : "the") << " world with seed " << seed
                        << (layout == WorldGen::Layout::Uop ? " in the uop layout" : "") << " to "
                        << output << " in " << timer.elapsed() / 1000.0 << " s\n";
    return 0;
}
