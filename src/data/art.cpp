#include "data/art.h"

#include "data/datafolder.h"
#include "data/messages.h"

#include <QFileInfo>

#include <QtEndian>

#include <algorithm>

namespace {

constexpr int IndexEntrySize = 12;
constexpr int LandPixelCount = 1012;
constexpr int LandBytes = Art::LandSide * Art::LandSide * 2;
constexpr int StaticHeaderSize = 8;
constexpr int LargeTexmapSide = 128;
constexpr int SmallTexmapSide = 64;
// Texture map ids are 16-bit wherever tile data refers to them.
constexpr qint64 MaxTexmapEntries = 0x10000;

// The longest row a valid static of this width has: every pixel a run of its
// own (a 4-byte run header and its pixel word), then the 4-byte row end.
constexpr qsizetype maxStaticRowBytes(int width)
{
    return 6 * qsizetype(width) + 4;
}

// The largest valid static entry: the largest image with the longest rows.
constexpr qint64 MaxStaticEntryBytes = StaticHeaderSize + 2 * qint64(Art::MaxStaticSide)
                                       + qint64(Art::MaxStaticSide) * maxStaticRowBytes(Art::MaxStaticSide);

quint16 word(const char *bytes, qsizetype index)
{
    return qFromLittleEndian<quint16>(bytes + 2 * index);
}

void setWord(char *bytes, qsizetype index, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes + 2 * index);
}

void fail(const QString &text)
{
    Messages::critical(QStringLiteral("Error"), text);
}

// Decodes a static's run-length data (one whole index entry) into a raw image
// with a 4-byte header. Rows whose table entry or runs lead outside the entry,
// or that do not end within the longest valid row, make the whole image
// unreadable; pixels that fall outside their row are dropped instead of
// spilling into the next row. Rows may share their runs, so the limit per
// row keeps decoding linear in the image size whatever the table says.
QByteArray decodeStatic(const QByteArray &data)
{
    const qsizetype size = data.size();
    if (size < StaticHeaderSize)
        return QByteArray();
    const char *in = data.constData();
    const int width = word(in, 2);
    const int height = word(in, 3);
    if (width == 0 || height == 0 || width > Art::MaxStaticSide || height > Art::MaxStaticSide)
        return QByteArray();
    const qsizetype tablePos = StaticHeaderSize;
    if (tablePos + 2 * qsizetype(height) > size)
        return QByteArray();

    QByteArray image(4 + 2 * qsizetype(width) * height, '\0');
    char *out = image.data();
    setWord(out, 0, quint16(width));
    setWord(out, 1, quint16(height));
    char *pixels = out + 4;
    const qsizetype rowBytes = maxStaticRowBytes(width);

    for (int row = 0; row < height; ++row) {
        // Row starts are unsigned word offsets past the table, so rows of
        // large statics can lie up to 128 KiB into the data.
        const quint16 start = word(in + tablePos, row);
        const qsizetype rowStart = tablePos + 2 * (qsizetype(height) + start);
        const qsizetype rowEnd = std::min(size, rowStart + rowBytes);
        qsizetype pos = rowStart;
        qint64 x = 0;
        for (;;) {
            if (pos < tablePos || pos + 4 > rowEnd)
                return QByteArray();
            const qint16 skip = qint16(word(in + pos, 0));
            const qint16 run = qint16(word(in + pos, 1));
            pos += 4;
            if (skip + run == 0)
                break;
            x += skip;
            if (run <= 0)
                continue;
            if (pos + 2 * qsizetype(run) > rowEnd)
                return QByteArray();
            for (int k = 0; k < run; ++k, ++x) {
                if (x >= 0 && x < width)
                    setWord(pixels, qsizetype(row) * width + x, word(in + pos, k) | 0x8000);
            }
            pos += 2 * qsizetype(run);
        }
    }
    return image;
}

}

Art::Art()
    : m_statics(StaticCacheSize)
    , m_land(LandCacheSize)
    , m_texmaps(TexmapCacheSize)
{
}

namespace {

constexpr char ArtPackageName[] = "artLegacyMUL.uop";

// The hash of every art index's package entry name, computed once: the
// scratch sizing looks up every static at each load.
quint64 packageHash(int index)
{
    static const QVector<quint64> hashes = [] {
        QVector<quint64> table(Art::EntryCount);
        for (int i = 0; i < Art::EntryCount; ++i)
            table[i] = UopPackage::hashName(Art::packageEntryName(i));
        return table;
    }();
    return hashes.at(index);
}

// The art package to read instead of art.mul: artMul itself when it is one,
// else a package in art.mul's folder, as current clients prefer it.
QString packageFor(const QString &artMul)
{
    if (artMul.isEmpty())
        return QString();
    if (UopPackage::isPackage(artMul))
        return artMul;
    return DataFolder(QFileInfo(artMul).absolutePath()).find(QLatin1String(ArtPackageName));
}

}

QByteArray Art::packageEntryName(int index)
{
    return QByteArrayLiteral("build/artlegacymul/") + QByteArray::number(index).rightJustified(8, '0')
           + QByteArrayLiteral(".tga");
}

bool Art::load(const QString &artIdx, const QString &artMul, const QString &texIdx,
               const QString &texMaps)
{
    m_loaded = false;
    m_artFile.close();
    m_artPackage.close();
    m_texFile.close();
    m_artIndex.clear();
    m_texIndex.clear();
    const auto abandon = [this](const QString &path) {
        m_artFile.close();
        m_artPackage.close();
        m_texFile.close();
        fail(QStringLiteral("Unable to open ") + path);
        return false;
    };

    const QString package = packageFor(artMul);
    if (!package.isEmpty()) {
        QString error;
        if (!m_artPackage.open(package, &error)) {
            if (!QFileInfo::exists(artMul) || package == artMul)
                return abandon(package + QLatin1Char('\n') + error);
            qWarning("%s; art.mul is read instead", qPrintable(error));
        }
    }
    // Every read is one seek and one read of a known length; buffering would
    // read ahead 16 KiB after each seek.
    if (!m_artPackage.isOpen()) {
        m_artFile.setFileName(artMul);
        if (!m_artFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return abandon(artMul);
    }
    m_texFile.setFileName(texMaps);
    if (!m_texFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return abandon(texMaps);
    QVector<IndexEntry> entries;
    if (!m_artPackage.isOpen()) {
        QFile artIndexFile(artIdx);
        if (!artIndexFile.open(QIODevice::ReadOnly))
            return abandon(artIdx);
        // At most EntryCount entries; entries missing from a short file have no data.
        const QByteArray artIndex = artIndexFile.read(qint64(EntryCount) * IndexEntrySize);
        artIndexFile.close();
        entries.resize(EntryCount);
        const qsizetype complete = artIndex.size() / IndexEntrySize;
        for (qsizetype i = 0; i < complete; ++i) {
            const char *e = artIndex.constData() + i * IndexEntrySize;
            entries[i] = {qFromLittleEndian<qint32>(e), qFromLittleEndian<qint32>(e + 4)};
        }
    }

    QFile texIndexFile(texIdx);
    if (!texIndexFile.open(QIODevice::ReadOnly))
        return abandon(texIdx);
    m_texIndex = texIndexFile.read(MaxTexmapEntries * IndexEntrySize);
    texIndexFile.close();
    m_artIndex = entries;

    m_statics.clear();
    m_land.clear();
    m_texmaps.clear();
    sizeScratch();
    m_loaded = true;
    return true;
}

void Art::setItemCount(int count)
{
    count = std::clamp(count, int(ClassicItemCount), int(MaxItemCount));
    if (count == m_itemCount)
        return;
    m_itemCount = count;
    m_statics.clear();
    if (m_loaded)
        sizeScratch();
}

QByteArray Art::readArtEntry(int index, qint64 maxBytes, bool refuseLonger)
{
    if (index < 0 || index >= EntryCount)
        return QByteArray();
    if (m_artPackage.isOpen()) {
        const quint64 hash = packageHash(index);
        const qint64 length = m_artPackage.unpackedLength(hash);
        if (length < 1 || (refuseLonger && length > maxBytes))
            return QByteArray();
        QByteArray data;
        m_artPackage.readRange(hash, 0, std::min(length, maxBytes), data);
        return data;
    }
    if (index >= m_artIndex.size())
        return QByteArray();
    const IndexEntry &entry = m_artIndex.at(index);
    if (refuseLonger && entry.length > maxBytes)
        return QByteArray();
    return readEntry(m_artFile, entry, maxBytes);
}

QByteArray Art::readArtRange(int index, qint64 offset, qint64 length)
{
    QByteArray data;
    if (index < 0 || index >= EntryCount)
        return data;
    if (m_artPackage.isOpen()) {
        m_artPackage.readRange(packageHash(index), offset, length, data);
        return data;
    }
    if (index >= m_artIndex.size())
        return data;
    const IndexEntry &e = m_artIndex.at(index);
    if (e.offset < 0 || e.length < offset + length || qint64(e.offset) + e.length > m_artFile.size()
        || !m_artFile.seek(e.offset + offset))
        return data;
    data = m_artFile.read(length);
    return data.size() == length ? data : QByteArray();
}

int Art::textureSide(int side)
{
    for (int t = 32; t < MaxTextureSide; t *= 2) {
        if (side <= t)
            return t;
    }
    return MaxTextureSide;
}

quint16 Art::applyHue(quint16 pixel, const quint16 *hueColors, bool partialHue)
{
    if (!hueColors || !(pixel & 0x8000))
        return pixel;
    const int r = (pixel >> 10) & 0x1F;
    const int g = (pixel >> 5) & 0x1F;
    const int b = pixel & 0x1F;
    if (!partialHue || (r == g && g == b))
        return hueColors[r] | 0x8000;
    return pixel;
}

// The scratch buffer holds the largest texture any static of the data set
// needs, and at least the largest texture map.
void Art::sizeScratch()
{
    qsizetype largest = qsizetype(LargeTexmapSide) * LargeTexmapSide;
    for (int id = 0; id < m_itemCount; ++id) {
        const QByteArray header = readArtRange(StaticBase + id, 4, 4);
        if (header.size() != 4)
            continue;
        const int width = word(header.constData(), 0);
        const int height = word(header.constData(), 1);
        if (width == 0 || height == 0 || width > MaxStaticSide || height > MaxStaticSide)
            continue;
        largest = std::max(largest, qsizetype(textureSide(width)) * textureSide(height));
    }
    m_scratch = QVector<quint32>();
    m_scratch.resize(largest);
}

// The entry's bytes, at most maxBytes of them: no image of the kind needs more.
QByteArray Art::readEntry(QFile &file, const IndexEntry &entry, qint64 maxBytes) const
{
    if (entry.offset < 0 || entry.length < 1 || !file.isOpen()
        || qint64(entry.offset) + entry.length > file.size() || !file.seek(entry.offset))
        return QByteArray();
    const qint64 length = std::min<qint64>(entry.length, maxBytes);
    QByteArray data = file.read(length);
    if (data.size() != length)
        return QByteArray();
    return data;
}

const QByteArray *Art::readStatic(int id, int &width, int &height)
{
    width = height = 0;
    const QByteArray *image = m_statics.object(id);
    if (!image) {
        if (id < 0 || id >= m_itemCount)
            return nullptr;
        // A static is decoded from its whole entry; one longer than any
        // valid static is damaged and is not read at all.
        QByteArray decoded = decodeStatic(readArtEntry(StaticBase + id, MaxStaticEntryBytes, true));
        if (decoded.isEmpty())
            return nullptr;
        auto *decodedImage = new QByteArray(std::move(decoded));
        m_statics.insert(id, decodedImage);
        image = decodedImage;
    }
    width = word(image->constData(), 0);
    height = word(image->constData(), 1);
    return image;
}

const QByteArray *Art::readLand(int id)
{
    if (const QByteArray *image = m_land.object(id))
        return image;
    if (id < 0 || id >= StaticBase)
        return nullptr;
    const QByteArray data = readArtEntry(id, LandPixelCount * 2, false);
    if (data.size() < LandPixelCount * 2)
        return nullptr;

    auto *image = new QByteArray(LandBytes, '\0');
    qsizetype next = 0;
    for (int row = 0; row < LandSide; ++row) {
        const int half = LandSide / 2;
        const int start = row < half ? half - 1 - row : row - half;
        const int count = row < half ? 2 * (row + 1) : LandSide - 2 * (row - half);
        for (int i = 0; i < count; ++i)
            setWord(image->data(), row * LandSide + start + i, word(data.constData(), next++) | 0x8000);
    }
    m_land.insert(id, image);
    return image;
}

bool Art::texmapEntry(int id, IndexEntry &entry, qint32 &extra) const
{
    if (id < 0 || (qint64(id) + 1) * IndexEntrySize > m_texIndex.size())
        return false;
    const char *e = m_texIndex.constData() + qsizetype(id) * IndexEntrySize;
    entry = {qFromLittleEndian<qint32>(e), qFromLittleEndian<qint32>(e + 4)};
    extra = qFromLittleEndian<qint32>(e + 8);
    return true;
}

const QByteArray *Art::readTexmap(int id, int &size)
{
    size = 0;
    if (const QByteArray *image = m_texmaps.object(id)) {
        size = image->size() == 2 * LargeTexmapSide * LargeTexmapSide ? LargeTexmapSide
                                                                        : SmallTexmapSide;
        return image;
    }
    IndexEntry entry;
    qint32 extra = 0;
    if (!texmapEntry(id, entry, extra))
        return nullptr;
    const int side = extra == 1 ? LargeTexmapSide : SmallTexmapSide;
    const qsizetype bytes = 2 * qsizetype(side) * side;
    QByteArray data = readEntry(m_texFile, entry, bytes);
    if (data.size() < bytes)
        return nullptr;
    for (qsizetype i = 0; i < bytes / 2; ++i)
        setWord(data.data(), i, word(data.constData(), i) | 0x8000);
    auto *image = new QByteArray(std::move(data));
    m_texmaps.insert(id, image);
    size = side;
    return image;
}

// Converts a raw image into an RGBA texture in the scratch buffer, the image
// at the top left and everything else zero. Only the part of the image that
// fits the texture is converted.
const quint32 *Art::convert(const char *pixels, int width, int height, int textureWidth,
                            int textureHeight, const quint16 *hueColors, bool partialHue,
                            quint32 alpha)
{
    const qsizetype words = qsizetype(textureWidth) * textureHeight;
    if (m_scratch.size() < words)
        m_scratch.resize(words);
    quint32 *out = m_scratch.data();
    std::fill_n(out, words, 0u);
    const quint32 opaque = alpha & 0xFF000000u;
    const int rows = std::min(height, textureHeight);
    const int columns = std::min(width, textureWidth);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const quint16 p = applyHue(word(pixels, qsizetype(y) * width + x), hueColors, partialHue);
            const quint32 r = ((p >> 10) & 0x1F) << 3;
            const quint32 g = ((p >> 5) & 0x1F) << 3;
            const quint32 b = (p & 0x1F) << 3;
            out[qsizetype(y) * textureWidth + x] = r | g << 8 | b << 16 | ((p & 0x8000) ? opaque : 0);
        }
    }
    return out;
}

QImage Art::toImage(const char *pixels, int width, int height, const quint16 *hueColors,
                    bool partialHue)
{
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint16 p = applyHue(word(pixels, qsizetype(y) * width + x), hueColors, partialHue);
            line[x] = qRgba(((p >> 10) & 0x1F) << 3, ((p >> 5) & 0x1F) << 3, (p & 0x1F) << 3,
                            (p & 0x8000) ? 0xFF : 0);
        }
    }
    return image;
}

const quint32 *Art::staticPixels(int id, int &textureWidth, int &textureHeight, int &width,
                                 int &height, const quint16 *hueColors, bool partialHue,
                                 quint32 alpha)
{
    textureWidth = textureHeight = width = height = 0;
    int w = 0;
    int h = 0;
    const QByteArray *image = readStatic(id, w, h);
    if (!image)
        return m_scratch.constData();
    textureWidth = textureSide(w);
    textureHeight = textureSide(h);
    width = std::min(w, textureWidth);
    height = std::min(h, textureHeight);
    return convert(image->constData() + 4, w, h, textureWidth, textureHeight, hueColors,
                   partialHue, alpha);
}

const quint32 *Art::landPixels(int id, int &textureWidth, int &textureHeight, int &width,
                               int &height, const quint16 *hueColors, bool partialHue,
                               quint32 alpha)
{
    textureWidth = textureHeight = width = height = 0;
    const QByteArray *image = readLand(id);
    if (!image)
        return m_scratch.constData();
    textureWidth = textureHeight = LandTextureSide;
    width = height = LandSide;
    return convert(image->constData(), LandSide, LandSide, LandTextureSide, LandTextureSide,
                   hueColors, partialHue, alpha);
}

const quint32 *Art::texmapPixels(int id, int &textureWidth, int &textureHeight, int &width,
                                 int &height, const quint16 *hueColors, bool partialHue,
                                 quint32 alpha)
{
    textureWidth = textureHeight = width = height = 0;
    int size = 0;
    const QByteArray *image = readTexmap(id, size);
    if (!image)
        return m_scratch.constData();
    textureWidth = textureHeight = width = height = size;
    return convert(image->constData(), size, size, size, size, hueColors, partialHue, alpha);
}

QImage Art::staticImage(int id, const quint16 *hueColors, bool partialHue)
{
    int width = 0;
    int height = 0;
    const QByteArray *image = readStatic(id, width, height);
    if (!image)
        return QImage();
    return toImage(image->constData() + 4, width, height, hueColors, partialHue);
}

QImage Art::landImage(int id, const quint16 *hueColors, bool partialHue)
{
    const QByteArray *image = readLand(id);
    if (!image)
        return QImage();
    return toImage(image->constData(), LandSide, LandSide, hueColors, partialHue);
}
