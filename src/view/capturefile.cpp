/*
 * Builds the save dialog's filter list, reads the format back from the chosen filter and settles
 * the saved file's name and writer format.
 */
#include "view/capturefile.h"

#include <QFileInfo>
#include <QStringList>

QString CaptureFile::filterText(const QList<QByteArray> &formats)
{
    QStringList filters;
    for (const QByteArray &format : formats) {
        const QString name = QString::fromLatin1(format);
        filters.append(name + QStringLiteral("(*.") + name + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString CaptureFile::format(const QString &selectedFilter)
{
    return selectedFilter.section(QLatin1Char('('), 0, 0);
}

QString CaptureFile::fileName(const QString &chosen, const QString &format)
{
    // For example "shot" with "png" becomes "shot.png", while "shot.png" is kept as it is.
    if (chosen.endsWith(format, Qt::CaseSensitive))
        return chosen;
    return chosen + QLatin1Char('.') + format;
}

QByteArray CaptureFile::writerFormat(const QString &format, const QString &fileName)
{
    return (format.isEmpty() ? QFileInfo(fileName).suffix() : format).toLatin1();
}
