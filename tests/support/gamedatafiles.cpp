/*
 * Writes a minimal set of game data files into one folder and points the editor's settings at
 * them. write() produces art, texture, tile data, hue and radar files describing one land tile and
 * one static item, writeEmptyMaps() adds blank maps and statics, and store() records the paths in
 * QSettings.
 */
#include "gamedatafiles.h"

#include "artwriter.h"
#include "hueswriter.h"
#include "mapfilewriter.h"
#include "radarcolwriter.h"
#include "staticswriter.h"
#include "texmapwriter.h"
#include "tiledatawriter.h"

#include <QSettings>

GameDataFiles::GameDataFiles(const QString &folder)
    : m_folder(folder)
{
}

QString GameDataFiles::path(const QString &fileName) const
{
    return m_folder + QLatin1Char('/') + fileName;
}

bool GameDataFiles::write() const
{
    ArtWriter art;
    art.setLand(LandId, QVector<quint16>(44 * 44, 0x3DEF));
    art.setStatic(StaticId, 2, 2, {0x7C00, 0, 0, 0x001F});
    TexMapWriter tex;
    tex.setTexmap(1, 64, QVector<quint16>(64 * 64, 0x03E0));
    TileDataWriter tileData;
    tileData.setLand(LandId, 0, 1, QStringLiteral("test land"));
    tileData.setItem(StaticId, ItemFlags, 5, itemName());
    HuesWriter hues;
    QVector<quint16> colors(32);
    // Hue 1 is a 32-step ramp where entry i is i shifted left by 10, so i = 31 gives 0x7C00, the
    // full red field of a 15-bit color.
    for (int i = 0; i < 32; ++i)
        colors[i] = quint16(i << 10);
    hues.setHue(1, colors, QStringLiteral("red"));
    RadarColWriter radar;
    radar.setStaticColor(StaticId, RadarColor);
    // Stops at the first writer that fails and returns false; files written before it stay in the
    // folder.
    return art.write(path(QStringLiteral("artidx.mul")), path(QStringLiteral("art.mul")))
           && tex.write(path(QStringLiteral("texidx.mul")), path(QStringLiteral("texmaps.mul")))
           && tileData.write(path(QStringLiteral("tiledata.mul")))
           && hues.write(path(QStringLiteral("hues.mul")))
           && radar.write(path(QStringLiteral("radarcol.mul")));
}

void GameDataFiles::store() const
{
    QSettings settings(QStringLiteral("Tessarin"), QStringLiteral("Map Editor"));
    settings.setValue(QStringLiteral("ArtIdx"), path(QStringLiteral("artidx.mul")));
    settings.setValue(QStringLiteral("ArtMul"), path(QStringLiteral("art.mul")));
    settings.setValue(QStringLiteral("TexIdx"), path(QStringLiteral("texidx.mul")));
    settings.setValue(QStringLiteral("TexMapsMul"), path(QStringLiteral("texmaps.mul")));
    settings.setValue(QStringLiteral("TileDataMul"), path(QStringLiteral("tiledata.mul")));
    settings.setValue(QStringLiteral("HuesMul"), path(QStringLiteral("hues.mul")));
    settings.setValue(QStringLiteral("RadarCol"), path(QStringLiteral("radarcol.mul")));
    settings.setValue(QStringLiteral("MultiIdx"), path(QStringLiteral("multi.idx")));
    settings.setValue(QStringLiteral("MultiMul"), path(QStringLiteral("multi.mul")));
    settings.setValue(QStringLiteral("MapDir"), m_folder);
}

bool GameDataFiles::writeEmptyMaps(int blocksWide, int blocksHigh) const
{
    MapFileWriter map(blocksWide, blocksHigh);
    StaticsWriter statics(blocksWide, blocksHigh);
    // Map 1 is not written; maps 0, 2, 3 and 4 each get an empty map file and statics pair of the
    // given size, and the first failed write returns false.
    for (int n : {0, 2, 3, 4}) {
        if (!map.write(path(QStringLiteral("map%1.mul").arg(n)))
            || !statics.write(path(QStringLiteral("staidx%1.mul").arg(n)),
                              path(QStringLiteral("statics%1.mul").arg(n))))
            return false;
    }
    return true;
}
