#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class Facet;

// `tessaron export-radar`: writes a facet's radar picture, or a region of it,
// as a PNG file, drawn by the same code as the radar panel at a magnification
// of 1 to 5.
class ExportRadarCommand
{
public:
    static QString name() { return QStringLiteral("export-radar"); }
    static QString summary() { return QStringLiteral("write a facet's radar picture as a PNG file"); }
    // arguments start with the command's name.
    static int run(const QStringList &arguments);

    // The picture of region (in cells) at scale, built in bands of rows so
    // that progress can be shown; null when the image cannot be allocated.
    static QImage render(Facet *facet, int patchSet, const QRect &region, int scale,
                         const QString &progressLabel);
};
