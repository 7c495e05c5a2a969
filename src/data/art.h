#pragma once

#include "data/uoppackage.h"

#include <QByteArray>
#include <QCache>
#include <QFile>
#include <QImage>
#include <QString>
#include <QVector>

// The game's artwork: land tiles and statics from the art pair (artidx.mul,
// art.mul) or the art package (artLegacyMUL.uop, whose entries hold the same
// bytes as art.mul's), and square ground textures from the texture-map pair
// (texidx.mul, texmaps.mul). The index files and the package's tables are held
// in memory, the data files stay open and images are decoded on demand into
// three small caches.
//
// Art index n is land tile n for n below 0x4000 and static n - 0x4000 above.
// Static ids run up to the item count of the tile data (0x4000 classic, up to
// 0x10000 newer); a static id at or above it has no image.
//
// Raw images are 16-bit: bit 15 marks an opaque pixel, a zero word is
// transparent. A static's raw image starts with its width and height (16-bit
// each). A pointer handed out by a reader stays valid only until the next
// insertion into the same cache; the pixel converters return a scratch buffer
// that stays valid only until the next conversion.
//
// Offsets, lengths and sizes read from the files are checked against the real
// file sizes and sane limits: anything inconsistent reads as no image.
class Art
{
public:
    static constexpr int StaticBase = 0x4000;
    static constexpr int ClassicItemCount = 0x4000;
    static constexpr int MaxItemCount = 0x10000;
    static constexpr int EntryCount = StaticBase + MaxItemCount;
    static constexpr int LandSide = 44;
    static constexpr int LandTextureSide = 64;
    // Larger statics are taken as damaged data.
    static constexpr int MaxStaticSide = 1024;
    // Texture sides stop here; pixels of a larger static beyond it are not converted.
    static constexpr int MaxTextureSide = 512;
    static constexpr int StaticCacheSize = 20;
    static constexpr int LandCacheSize = 10;
    static constexpr int TexmapCacheSize = 10;

    Art();

    // artMul names art.mul or the art package itself. The package is preferred
    // when it lies beside art.mul, and used alone when art.mul is absent;
    // artIdx is not needed then.
    bool load(const QString &artIdx, const QString &artMul, const QString &texIdx,
              const QString &texMaps);
    bool isLoaded() const { return m_loaded; }
    // The package's path when land tiles and statics come from one, else empty.
    QString artPackagePath() const { return m_artPackage.path(); }

    // Static ids from 0 to count - 1 have images (count 0x4000 to 0x10000).
    void setItemCount(int count);
    int itemCount() const { return m_itemCount; }

    // The name of art index n's entry in the art package.
    static QByteArray packageEntryName(int index);

    // Raw images; nullptr when there is none.
    const QByteArray *readStatic(int id, int &width, int &height);
    const QByteArray *readLand(int id);
    const QByteArray *readTexmap(int id, int &size);

    // RGBA texture buffers (red in the low byte) of texture width x texture
    // height words with the image at the top left; all sizes 0 when there is
    // no image. hueColors may be nullptr (no hue).
    const quint32 *staticPixels(int id, int &textureWidth, int &textureHeight, int &width,
                                int &height, const quint16 *hueColors, bool partialHue,
                                quint32 alpha);
    const quint32 *landPixels(int id, int &textureWidth, int &textureHeight, int &width,
                              int &height, const quint16 *hueColors, bool partialHue,
                              quint32 alpha);
    const quint32 *texmapPixels(int id, int &textureWidth, int &textureHeight, int &width,
                                int &height, const quint16 *hueColors, bool partialHue,
                                quint32 alpha);

    // ARGB images; null when there is none.
    QImage staticImage(int id, const quint16 *hueColors, bool partialHue);
    QImage landImage(int id, const quint16 *hueColors, bool partialHue);

    // The power-of-two texture side holding an image side (32 to 512).
    static int textureSide(int side);
    // A 16-bit pixel after applying the hue colours, if any.
    static quint16 applyHue(quint16 pixel, const quint16 *hueColors, bool partialHue);

    qsizetype scratchSize() const { return m_scratch.size(); }

private:
    struct IndexEntry {
        qint32 offset = 0;
        qint32 length = 0;
    };

    QByteArray readEntry(QFile &file, const IndexEntry &entry, qint64 maxBytes) const;
    // At most maxBytes of an art entry, from the package or art.mul; with
    // refuseLonger an entry longer than maxBytes is damaged and not read.
    QByteArray readArtEntry(int index, qint64 maxBytes, bool refuseLonger);
    QByteArray readArtRange(int index, qint64 offset, qint64 length);
    bool texmapEntry(int id, IndexEntry &entry, qint32 &extra) const;
    const quint32 *convert(const char *pixels, int width, int height, int textureWidth,
                           int textureHeight, const quint16 *hueColors, bool partialHue,
                           quint32 alpha);
    static QImage toImage(const char *pixels, int width, int height,
                          const quint16 *hueColors, bool partialHue);
    void sizeScratch();

    QFile m_artFile;
    UopPackage m_artPackage;
    QFile m_texFile;
    QVector<IndexEntry> m_artIndex;
    QByteArray m_texIndex;
    QCache<int, QByteArray> m_statics;
    QCache<int, QByteArray> m_land;
    QCache<int, QByteArray> m_texmaps;
    QVector<quint32> m_scratch;
    int m_itemCount = ClassicItemCount;
    bool m_loaded = false;
};
