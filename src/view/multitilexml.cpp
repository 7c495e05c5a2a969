/*
 * Writes a group as palette text by walking its cells in ascending key order and each cell's tiles
 * in stored order. The opening tag is written only when the first tile is reached, so an empty
 * group gives an empty string and no closing tag.
 */
#include "view/multitilexml.h"

#include "view/tilegroup.h"

#include <algorithm>

QString MultiTileXml::text(const TileGroup &group, bool statics)
{
    QString out;
    // Cells in ascending key order, so the same group always gives the same
    // text (and the same image attribute).
    QList<qint32> keys = group.tiles.keys();
    std::sort(keys.begin(), keys.end());
    for (const qint32 key : std::as_const(keys)) {
        for (const Tile &t : group.tiles.value(key)) {
            // The first tile of the lowest key opens the element and lends its id to the image
            // attribute, so the image follows the key order, not the order the tiles were
            // inserted.
            if (out.isEmpty()) {
                out += QStringLiteral("<multiTile image=\"") + QString::number(t.id) + QLatin1Char('"')
                       + (statics ? QStringLiteral(" name=\"new static\"")
                                  : QStringLiteral(" name=\"new terrain\""))
                       + QStringLiteral(">\n");
            }
            out += QStringLiteral("\t<tile id=\"") + QString::number(t.id) + QLatin1Char('"');
            out += QStringLiteral(" offsetX=\"") + QString::number(t.x) + QLatin1Char('"');
            out += QStringLiteral(" offsetY=\"") + QString::number(t.y) + QLatin1Char('"');
            // Attributes at 0 are left out: a tile with z 5 and hue 0 gets offsetZ="5" and no hue
            // attribute.
            if (t.z != 0)
                out += QStringLiteral(" offsetZ=\"") + QString::number(t.z) + QLatin1Char('"');
            if (t.hue != 0)
                out += QStringLiteral(" hue=\"") + QString::number(t.hue) + QLatin1Char('"');
            out += QStringLiteral("/>\n");
        }
    }
    if (!out.isEmpty())
        out += QStringLiteral("</multiTile>\n");
    return out;
}
