// Writes the program's icon in the sizes of the hicolor icon theme:
// iconsizes SOURCE.png OUTDIR SIZE... gives OUTDIR/SIZExSIZE.png each.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // A usage error or a bad size exits with 2; an unreadable source or an unwritable folder or
    // file exits with 1.
    if (arguments.size() < 4) {
        std::fputs("usage: iconsizes SOURCE.png OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const QImage source(arguments.at(1));
    if (source.isNull()) {
        std::fprintf(stderr, "%s: not a readable image\n", qPrintable(arguments.at(1)));
        return 1;
    }
    const QString outDir = arguments.at(2);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "%s: cannot be created\n", qPrintable(outDir));
        return 1;
    }
    for (const QString &text : arguments.mid(3)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        // The first bad size stops the run; icons already written for earlier sizes stay on disk.
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "%s: not an icon size\n", qPrintable(text));
            return 2;
        }
        // With KeepAspectRatio, a non-square source gives an image whose longer side is size,
        // while the file name uses size alone.
        const QImage icon = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString path = outDir + QStringLiteral("/%1x%1.png").arg(size);
        QSaveFile file(path);
        // QSaveFile replaces the target only on commit, so a failed open or encode leaves any
        // existing file at that path as it was.
        if (!file.open(QIODevice::WriteOnly) || !icon.save(&file, "png") || !file.commit()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
