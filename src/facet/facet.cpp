#include "facet/facet.h"

#include "data/datafolder.h"
#include "data/messages.h"
#include "data/radarcol.h"
#include "data/readat.h"
#include "data/tile.h"
#include "facet/basemapwriter.h"
#include "facet/mapblock.h"
#include "facet/savetransaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr int IndexRecordBytes = 12;
constexpr int IndexChunkBlocks = 4096;
// Blocks whose index records a statics save reads and writes at once.
constexpr int IndexRun = 4096;
constexpr int CopyRun = 4000;

QByteArray padded(QByteArray bytes, qsizetype size)
{
    if (bytes.size() < size)
        bytes.append(size - bytes.size(), '\0');
    return bytes;
}

void appendInt32(QByteArray &out, qint32 value)
{
    uchar bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), 4);
}

qint32 int32At(const QByteArray &bytes, qsizetype offset)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
    return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

void printLine(const QString &text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// As readAt; when fewer bytes than asked come back (the file is missing,
// the read fails or the range runs past the end), the failure line is written
// to standard output.
QByteArray readReported(const QFile &file, qint64 offset, qint64 length, const QString &failure)
{
    QByteArray bytes = readAt(file, offset, length);
    if (bytes.size() < length)
        printLine(failure);
    return bytes;
}

bool hasStatics(qint32 offset, qint32 length)
{
    return offset != -1 && length > 0;
}

// The statics bytes an index record points to. A record whose range does not
// lie inside the data file is not trusted: it reads as no statics and the
// failure line is written to standard output.
QByteArray recordRange(const QFile &data, qint64 dataSize, qint32 offset, qint32 length, const QString &failure)
{
    if (!hasStatics(offset, length))
        return {};
    if (offset < 0 || qint64(offset) + length > dataSize) {
        printLine(failure);
        return {};
    }
    return readReported(data, offset, length, failure);
}

// Opens a game file for reading. Blocks are read at random, so reads go
// straight to the file without read-ahead.
bool openRead(QFile &file)
{
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

} // namespace

Facet::Facet(const QString &mapDir, int mapIndex, TileData *tileData, RadarCol *radarColors,
             QObject *parent)
    : QObject(parent)
    , m_mapDir(mapDir)
    , m_mapIndex(mapIndex)
    , m_tileData(tileData)
    , m_radarColors(radarColors)
    , m_spill(mapIndex)
{
    for (int set = 0; set < 2; ++set) {
        if (hasSet(set))
            openPatchFiles(set);
    }

    const bool mapOpen = m_baseMap.open(m_mapDir, m_mapIndex);
    m_staidx.setFileName(baseName(QStringLiteral("staidx")));
    m_statics.setFileName(baseName(QStringLiteral("statics")));
    const bool staidxOpen = openRead(m_staidx);
    const bool staticsOpen = openRead(m_statics);
    m_staticsSize = m_statics.size();
    BaseMap::dimensions(m_mapIndex, mapOpen ? m_baseMap.size() : 0, m_blockWidth, m_blockHeight);

    for (int set = 0; set < 2; ++set) {
        if (!hasSet(set))
            continue;
        PatchSet &patchSet = m_sets[set];
        readPatchList(patchName(QStringLiteral("mapdifl"), set), patchSet.mapPatches);
        readPatchList(patchName(QStringLiteral("stadifl"), set), patchSet.staticsPatches);
    }

    m_opened = mapOpen && staidxOpen && staticsOpen;
    if (!m_spill.isValid())
        printLine(QStringLiteral("Unable to create the spill folder: ") + m_spill.errorString());
}

Facet::~Facet()
{
    for (PatchSet &patchSet : m_sets) {
        for (const CacheEntry &entry : std::as_const(patchSet.cache))
            delete entry.block;
    }
}

bool Facet::hasSet(int set) const
{
    return set == 0 || (set == 1 && m_mapIndex == 0);
}

bool Facet::inside(int x, int y) const
{
    return x >= 0 && y >= 0 && x < m_blockWidth * 8 && y < m_blockHeight * 8;
}

QString Facet::baseName(const QString &kind) const
{
    return DataFolder(m_mapDir).pathFor(kind + QString::number(m_mapIndex) + QStringLiteral(".mul"));
}

// Map 0 names its patch files by the set, the other maps by their index.
QString Facet::patchName(const QString &kind, int set) const
{
    const int digit = m_mapIndex == 0 ? set : m_mapIndex;
    return m_mapDir + QLatin1Char('/') + kind + QString::number(digit) + QStringLiteral(".mul");
}

QString Facet::spillName(int blockNumber, bool map, int set) const
{
    return m_spill.path() + QLatin1Char('/') + QString::number(blockNumber)
           + (map ? QStringLiteral(".map") : QStringLiteral(".sta")) + QString::number(set);
}

void Facet::openPatchFiles(int set)
{
    PatchSet &patchSet = m_sets[set];
    patchSet.staticsIndex.setFileName(patchName(QStringLiteral("stadifi"), set));
    patchSet.staticsData.setFileName(patchName(QStringLiteral("stadif"), set));
    patchSet.mapData.setFileName(patchName(QStringLiteral("mapdif"), set));
    if (!openRead(patchSet.staticsIndex) && m_mapIndex == 0)
        printLine(QStringLiteral("Error opening ") + patchSet.staticsIndex.fileName());
    openRead(patchSet.staticsData);
    openRead(patchSet.mapData);
    patchSet.staticsDataSize = patchSet.staticsData.size();
}

// A number that occurs twice maps to its last position. Numbers outside the
// facet name no block: they are left out (so a save never writes them back)
// and counted in one warning per list. The list is read in chunks, so memory
// stays bounded by the facet's size whatever the list's length.
void Facet::readPatchList(const QString &path, QHash<int, int> &index)
{
    constexpr qint64 ChunkBytes = 64 * 1024;
    index.clear();
    QFile list(path);
    if (!list.open(QIODevice::ReadOnly))
        return;
    const qint64 blocks = qint64(m_blockWidth) * m_blockHeight;
    qint64 ignored = 0;
    int k = 0;
    QByteArray bytes;
    // Record numbers are ints: a list longer than that is read no further.
    while (k < std::numeric_limits<int>::max() - ChunkBytes) {
        const QByteArray chunk = list.read(ChunkBytes);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        qsizetype at = 0;
        for (; at + 4 <= bytes.size(); at += 4, ++k) {
            const qint32 number = int32At(bytes, at);
            if (number >= 0 && number < blocks)
                index.insert(number, k);
            else
                ++ignored;
        }
        bytes.remove(0, at);
    }
    if (ignored > 0)
        qWarning("%s: %lld block numbers outside the facet ignored", qPrintable(QDir::toNativeSeparators(path)),
                 ignored);
}

QByteArray Facet::baseMapBytes(int blockNumber)
{
    return m_baseMap.block(blockNumber);
}

// Only offset and length of an index record are read; its third word is
// ignored. The index is read in chunks of neighbouring blocks and kept, so a
// block costs one read of its statics.
QByteArray Facet::baseStaticsBytes(int blockNumber)
{
    const int chunk = blockNumber / IndexChunkBlocks;
    auto records = m_indexChunks.find(chunk);
    if (records == m_indexChunks.end())
        records = m_indexChunks.insert(chunk, readAt(m_staidx, qint64(chunk) * IndexChunkBlocks * IndexRecordBytes,
                                                        qint64(IndexChunkBlocks) * IndexRecordBytes));
    const qsizetype at = qsizetype(blockNumber % IndexChunkBlocks) * IndexRecordBytes;
    if (at + 8 > records->size()) {
        printLine(QStringLiteral("facet get static failed"));
        return {};
    }
    const qint32 offset = int32At(*records, at);
    const qint32 length = int32At(*records, at + 4);
    if (!hasStatics(offset, length))
        return {};
    const QString failure = QStringLiteral("facet get static stamul failed");
    if (offset < 0 || qint64(offset) + length > m_staticsSize) {
        printLine(failure);
        return {};
    }
    QByteArray bytes = m_staticsAhead.read(m_statics, m_staticsSize, offset, length);
    if (bytes.size() < length)
        printLine(failure);
    return bytes;
}

QByteArray Facet::patchMapBytes(PatchSet &patchSet, int record)
{
    return readReported(patchSet.mapData, qint64(record) * MapBlock::MapBytes, MapBlock::MapBytes,
                        QStringLiteral("facet getmappatch failed"));
}

QByteArray Facet::patchStaticsBytes(PatchSet &patchSet, int blockNumber, int record)
{
    const QByteArray entry =
        readReported(patchSet.staticsIndex, qint64(record) * IndexRecordBytes, 8,
                     QStringLiteral("facet getstapatch failed for block %1 to index %2").arg(blockNumber).arg(record));
    if (entry.size() < 8)
        return {};
    return recordRange(patchSet.staticsData, patchSet.staticsDataSize, int32At(entry, 0), int32At(entry, 4),
                       QStringLiteral("facet getstapacth dif seek failed for block %1 to index %2")
                           .arg(blockNumber)
                           .arg(record));
}

QByteArray Facet::spillBytes(int blockNumber, bool map, int set)
{
    QFile file(spillName(blockNumber, map, set));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return map ? file.read(MapBlock::MapBytes) : file.readAll();
}

// The map bytes of a block by precedence: unsaved edits, the set's patch, the
// base map file.
QByteArray Facet::mapBytes(int blockNumber, int set)
{
    PatchSet &patchSet = m_sets[set];
    if (patchSet.modifiedMap.contains(blockNumber))
        return spillBytes(blockNumber, true, set);
    const auto patch = patchSet.mapPatches.constFind(blockNumber);
    if (patch != patchSet.mapPatches.cend())
        return patchMapBytes(patchSet, *patch);
    return baseMapBytes(blockNumber);
}

QByteArray Facet::staticsBytes(int blockNumber, int set)
{
    PatchSet &patchSet = m_sets[set];
    if (patchSet.modifiedStatics.contains(blockNumber))
        return spillBytes(blockNumber, false, set);
    const auto patch = patchSet.staticsPatches.constFind(blockNumber);
    if (patch != patchSet.staticsPatches.cend())
        return patchStaticsBytes(patchSet, blockNumber, *patch);
    return baseStaticsBytes(blockNumber);
}

// What a save writes for a block: an edited block still in memory as it is
// there, otherwise as it reads now; a map block always fills its 196 bytes.
QByteArray Facet::editedMapBytes(int blockNumber, int set)
{
    const auto cached = m_sets[set].cache.constFind(blockNumber);
    if (cached != m_sets[set].cache.cend() && cached->block->isMapDirty())
        return cached->block->mapBytes();
    return padded(mapBytes(blockNumber, set), MapBlock::MapBytes);
}

QByteArray Facet::editedStaticsBytes(int blockNumber, int set)
{
    const auto cached = m_sets[set].cache.constFind(blockNumber);
    if (cached != m_sets[set].cache.cend() && cached->block->isStaticsDirty())
        return cached->block->staticsBytes();
    const QByteArray bytes = staticsBytes(blockNumber, set);
    return bytes.left(bytes.size() - bytes.size() % MapBlock::StaticRecordBytes);
}

MapBlock *Facet::block(int x, int y, int set)
{
    if (!hasSet(set) || !inside(x, y))
        return nullptr;
    PatchSet &patchSet = m_sets[set];
    const int number = (x / 8) * m_blockHeight + y / 8;
    const auto cached = patchSet.cache.find(number);
    if (cached != patchSet.cache.end()) {
        patchSet.recent.splice(patchSet.recent.begin(), patchSet.recent, cached->recent);
        return cached->block;
    }
    auto *block = new MapBlock(number, x / 8, y / 8, mapBytes(number, set), staticsBytes(number, set),
                               m_tileData);
    patchSet.recent.push_front(number);
    const qint64 bytes = block->memoryBytes();
    patchSet.cache.insert(number, {block, patchSet.recent.begin(), bytes, false});
    patchSet.cacheBytes += bytes;
    evict(set);
    emit blockRead(number, set);
    return block;
}

void Facet::setCacheBudget(qint64 bytes)
{
    m_cacheBudget = std::max<qint64>(bytes, 0);
    for (int set = 0; set < 2; ++set)
        evict(set);
}

// Shrinks the set's cache to the budget, least recently used first. An edited
// block leaves only once its spill file is written; a block whose spill fails
// stays in memory, so no edit is ever dropped.
void Facet::evict(int set)
{
    PatchSet &patchSet = m_sets[set];
    auto it = patchSet.recent.end();
    while (patchSet.cacheBytes > m_cacheBudget && it != patchSet.recent.begin()) {
        --it;
        if (it == patchSet.recent.begin())
            return; // the block asked for last stays
        const auto entry = patchSet.cache.find(*it);
        if (entry->pinned)
            continue;
        if (!spill(entry->block, set)) {
            entry->pinned = true;
            continue;
        }
        patchSet.cacheBytes -= entry->bytes;
        delete entry->block;
        patchSet.cache.erase(entry);
        it = patchSet.recent.erase(it);
        dropReadAhead();
    }
}

// A block that left the cache is read from the files again, as they are then.
void Facet::dropReadAhead()
{
    m_baseMap.dropReadAhead();
    m_staticsAhead.reset();
}

// Edits change what a cached block holds: its share of the budget follows.
void Facet::recount(int blockNumber, int set)
{
    PatchSet &patchSet = m_sets[set];
    const auto entry = patchSet.cache.find(blockNumber);
    if (entry == patchSet.cache.end())
        return;
    const qint64 bytes = entry->block->memoryBytes();
    patchSet.cacheBytes += bytes - entry->bytes;
    entry->bytes = bytes;
}

bool Facet::spill(MapBlock *block, int set)
{
    const auto write = [this](const QString &name, const QByteArray &bytes) {
        if (!m_spill.isValid())
            return false;
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
            || !file.flush()) {
            printLine(QStringLiteral("Unable to write the spill file %1: %2, the block stays in memory")
                          .arg(name, file.errorString()));
            return false;
        }
        return true;
    };
    if (block->isMapDirty() && !write(spillName(block->blockNumber(), true, set), block->mapBytes()))
        return false;
    if (block->isStaticsDirty()
        && !write(spillName(block->blockNumber(), false, set), block->staticsBytes()))
        return false;
    return true;
}

// Empties a set's cache without spilling. With keepDirty, blocks holding
// edits stay (and may try to spill again later).
void Facet::dropCache(int set, bool keepDirty)
{
    dropReadAhead();
    PatchSet &patchSet = m_sets[set];
    for (auto it = patchSet.cache.begin(); it != patchSet.cache.end();) {
        if (keepDirty && (it->block->isMapDirty() || it->block->isStaticsDirty())) {
            it->pinned = false;
            ++it;
            continue;
        }
        patchSet.cacheBytes -= it->bytes;
        patchSet.recent.erase(it->recent);
        delete it->block;
        it = patchSet.cache.erase(it);
    }
}

void Facet::removeSpillFiles(int set, bool map, bool statics)
{
    if (!m_spill.isValid() || (!map && !statics))
        return;
    QStringList patterns;
    if (map)
        patterns << QStringLiteral("*.map") + QString::number(set);
    if (statics)
        patterns << QStringLiteral("*.sta") + QString::number(set);
    QDir folder(m_spill.path());
    const QStringList names = folder.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        folder.remove(name);
}

bool Facet::terrain(int x, int y, Tile &out, int set)
{
    MapBlock *cells = block(x, y, set);
    if (!cells)
        return false;
    out = cells->terrainAt(x, y);
    return true;
}

bool Facet::cornerHeights(int x, int y, int z, int &zEast, int &zSouthEast, int &zSouth, int set)
{
    zEast = zSouthEast = zSouth = z;
    Tile tile;
    if (terrain(x + 1, y, tile, set))
        zEast = tile.z;
    if (terrain(x + 1, y + 1, tile, set))
        zSouthEast = tile.z;
    if (terrain(x, y + 1, tile, set))
        zSouth = tile.z;
    return zEast == z && zSouthEast == z && zSouth == z;
}

int Facet::averageHeight(int x, int y, int z, int set)
{
    int zEast = 0;
    int zSouthEast = 0;
    int zSouth = 0;
    cornerHeights(x, y, z, zEast, zSouthEast, zSouth, set);
    return cornerAverage(z, zEast, zSouthEast, zSouth);
}

int Facet::cornerAverage(int z, int zEast, int zSouthEast, int zSouth)
{
    if (zEast == z && zSouthEast == z && zSouth == z)
        return z;
    if (std::abs(z - zSouthEast) > std::abs(zSouth - zEast))
        return (zEast + zSouth) / 2;
    return (z + zSouthEast) / 2;
}

bool Facet::placeTile(int x, int y, const Tile &tile, int set)
{
    if (m_saving)
        return false;
    MapBlock *cells = block(x, y, set);
    if (!cells)
        return false;
    if (x != tile.x || y != tile.y)
        printLine(QStringLiteral("ERROR, location mismatched"));
    cells->place(tile);
    PatchSet &patchSet = m_sets[set];
    (tile.kind == TileKind::Terrain ? patchSet.modifiedMap : patchSet.modifiedStatics).insert(cells->blockNumber());
    recount(cells->blockNumber(), set);
    return true;
}

bool Facet::removeTile(int x, int y, const Tile &tile, int set)
{
    if (m_saving)
        return false;
    MapBlock *cells = block(x, y, set);
    if (!cells || !cells->remove(tile))
        return false;
    PatchSet &patchSet = m_sets[set];
    (tile.kind == TileKind::Terrain ? patchSet.modifiedMap : patchSet.modifiedStatics).insert(cells->blockNumber());
    recount(cells->blockNumber(), set);
    return true;
}

bool Facet::replaceBlock(int x, int y, const QByteArray &mapBytes, const QByteArray &staticsBytes, int set)
{
    if (m_saving)
        return false;
    MapBlock *cells = block(x, y, set);
    if (!cells)
        return false;
    cells->replace(mapBytes, staticsBytes);
    PatchSet &patchSet = m_sets[set];
    if (cells->isMapDirty())
        patchSet.modifiedMap.insert(cells->blockNumber());
    if (cells->isStaticsDirty())
        patchSet.modifiedStatics.insert(cells->blockNumber());
    recount(cells->blockNumber(), set);
    return true;
}

quint32 Facet::radarColor(int x, int y, int set)
{
    MapBlock *cells = block(x, y, set);
    if (!cells)
        return 0;
    return radarArgb(MapBlock::radarIndex(cells->topAt(x, y)));
}

bool Facet::blockRadarColors(int x, int y, int set, quint32 (&colors)[64])
{
    if (!hasSet(set) || !inside(x, y))
        return false;
    const int number = (x / 8) * m_blockHeight + y / 8;
    const auto cached = m_sets[set].cache.constFind(number);
    if (cached != m_sets[set].cache.cend()) {
        for (int i = 0; i < 64; ++i)
            colors[i] = radarArgb(MapBlock::radarIndex(cached->block->topAt(i % 8, i / 8)));
        return true;
    }
    int indexes[64];
    MapBlock::topIndexes(mapBytes(number, set), staticsBytes(number, set), m_tileData, indexes);
    for (int i = 0; i < 64; ++i)
        colors[i] = radarArgb(indexes[i]);
    return true;
}

// A radar colour entry as drawn: 5-bit channels times 8 behind an alpha of 0xFE.
quint32 Facet::radarArgb(int index) const
{
    const quint32 c = m_radarColors ? m_radarColors->color(index) : 0;
    return (0xFEu << 24) | (((c >> 10) & 0x1F) << 19) | (((c >> 5) & 0x1F) << 11) | ((c & 0x1F) << 3);
}

bool Facet::isModified(int set) const
{
    return hasSet(set) && (!m_sets[set].modifiedMap.isEmpty() || !m_sets[set].modifiedStatics.isEmpty());
}

void Facet::discardEdits(int set)
{
    if (m_saving || !hasSet(set))
        return;
    dropCache(set, false);
    m_sets[set].modifiedMap.clear();
    m_sets[set].modifiedStatics.clear();
    removeSpillFiles(set, true, true);
    emit unmodified(set);
}

void Facet::setSaveType(bool dif)
{
    m_difSave = dif;
}

bool Facet::save(int set)
{
    if (m_saving || !hasSet(set))
        return false;
    m_saving = true;
    m_progressClock.start();
    PatchSet &patchSet = m_sets[set];
    // Work files an earlier save left when the editor died hold no edit and
    // may fill the disk this save needs.
    QStringList targets{m_baseMap.fileName(), m_staidx.fileName(), m_statics.fileName()};
    for (int s = 0; s < 2; ++s) {
        if (!hasSet(s))
            continue;
        for (const char *kind : {"mapdifl", "mapdif", "stadifl", "stadifi", "stadif"})
            targets << patchName(QLatin1String(kind), s);
    }
    SaveTransaction::removeStaleWork(targets);
    const bool map = !patchSet.modifiedMap.isEmpty();
    const bool statics = !patchSet.modifiedStatics.isEmpty();
    // The first failure ends the save: its message is shown once, and every
    // edit not yet written stays.
    bool ok = true;
    if (m_difSave) {
        if (map)
            ok = difSaveMap(set);
        if (statics && ok)
            ok = difSaveStatics(set);
    } else {
        if (map)
            ok = fullSaveMap(set);
        if (statics && ok)
            ok = fullSaveStatics(set);
        emit reset();
    }
    removeSpillFiles(set, patchSet.modifiedMap.isEmpty(), patchSet.modifiedStatics.isEmpty());
    dropCache(set, true);
    // The base files are shared by both sets of map 0.
    if (!m_difSave && m_mapIndex == 0)
        dropCache(1 - set, true);
    m_saving = false;
    if (!isModified(set))
        emit unmodified(set);
    return ok;
}

// Reports the block a save pass reached when a pass starts and ends and in
// between when a tenth of a second went by, and lets the progress bar repaint
// at most that often. A window showing OpenGL views composes all of itself
// for each repaint, which can take tens of milliseconds with software
// rendering, so the next repaint, in this save or the next one, also waits
// four times as long as the last one took: the progress bar costs a save at
// most about a fifth of its time.
// User input stays queued until the save ends, and edits arriving through
// other events are refused while it runs.
void Facet::showProgress(int block, bool passStartsOrEnds)
{
    const bool due = m_progressClock.hasExpired(m_progressInterval);
    if (!due && !passStartsOrEnds)
        return;
    emit progress(block);
    if (!due)
        return;
    QElapsedTimer repaint;
    repaint.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 1000);
    m_progressInterval = std::max(ProgressMilliseconds, 4 * repaint.elapsed());
    m_progressClock.start();
}

bool Facet::reportFailure(const SaveTransaction &transaction)
{
    Messages::critical(QStringLiteral("Error"), QStringLiteral("Unable to save %1: %2")
                                                    .arg(transaction.failedFile(), transaction.errorString()));
    return false;
}

// Reopens a file after a new one took its name, so reads see the saved data.
bool Facet::reopen(QFile &file)
{
    file.close();
    if (openRead(file))
        return true;
    Messages::critical(QStringLiteral("Error"),
                       QStringLiteral("Unable to open %1: %2").arg(file.fileName(), file.errorString()));
    return false;
}

bool Facet::fullSaveMap(int set)
{
    PatchSet &patchSet = m_sets[set];
    const int total = m_blockWidth * m_blockHeight;
    SaveTransaction transaction;
    QFile *out = transaction.create(m_baseMap.fileName());
    if (!out)
        return reportFailure(transaction);
    QList<int> edited = patchSet.modifiedMap.values();
    std::sort(edited.begin(), edited.end());
    BaseMapWriter writer(m_baseMap, transaction, out, total, edited);
    emit startMap(total);

    auto next = edited.cbegin();
    showProgress(0, true);
    for (int b = 0; b < total;) {
        // Untouched blocks up to the next edit are copied in large runs.
        const bool isEdited = next != edited.cend() && *next == b;
        const int end = isEdited ? b + 1
                                 : std::min({total, b + CopyRun, next == edited.cend() ? total : *next});
        showProgress(b, false);
        const bool ok = isEdited ? writer.write(editedMapBytes(b, set)) : writer.copy(b, end - b);
        if (!ok)
            return reportFailure(transaction);
        if (isEdited)
            ++next;
        b = end;
    }
    showProgress(total, true);
    if (!writer.finish() || !transaction.commit())
        return reportFailure(transaction);

    QString error;
    if (!m_baseMap.reopen(&error))
        Messages::critical(QStringLiteral("Error"),
                           QStringLiteral("Unable to open %1: %2").arg(m_baseMap.fileName(), error));
    patchSet.modifiedMap.clear();
    for (CacheEntry &entry : patchSet.cache)
        entry.block->setMapClean();
    return true;
}

bool Facet::fullSaveStatics(int set)
{
    PatchSet &patchSet = m_sets[set];
    const int total = m_blockWidth * m_blockHeight;
    SaveTransaction transaction;
    QFile *indexOut = transaction.create(m_staidx.fileName());
    QFile *dataOut = indexOut ? transaction.create(m_statics.fileName()) : nullptr;
    if (!dataOut)
        return reportFailure(transaction);
    emit startSta(total);

    QList<int> edited = patchSet.modifiedStatics.values();
    std::sort(edited.begin(), edited.end());
    auto next = edited.cbegin();
    QByteArray baseIndex;
    QByteArray indexChunk;
    qint64 written = 0;
    // Untouched statics that follow each other in the old data file are
    // copied as one run, without passing through memory.
    qint64 runStart = 0;
    qint64 runLength = 0;
    const auto copyRun = [&]() {
        const bool ok = runLength == 0 || transaction.copy(dataOut, m_statics, runStart, runLength);
        runLength = 0;
        return ok;
    };

    indexChunk.reserve(qsizetype(IndexRun) * IndexRecordBytes);
    for (int b = 0; b < total; ++b) {
        // Progress is looked at once per run of index records: a run takes
        // far less than the tenth of a second between updates.
        if (b % IndexRun == 0) {
            showProgress(b, b == 0);
            if (!transaction.write(indexOut, indexChunk))
                return reportFailure(transaction);
            indexChunk.resize(0);
            baseIndex = readAt(m_staidx, qint64(b) * IndexRecordBytes,
                               qint64(std::min(IndexRun, total - b)) * IndexRecordBytes);
        }
        qint64 length = 0;
        if (next != edited.cend() && *next == b) {
            const QByteArray bytes = editedStaticsBytes(b, set);
            if (!copyRun() || !transaction.write(dataOut, bytes))
                return reportFailure(transaction);
            length = bytes.size();
            ++next;
        } else {
            const qsizetype at = qsizetype(b % IndexRun) * IndexRecordBytes;
            const qint32 offset = at + 8 <= baseIndex.size() ? int32At(baseIndex, at) : -1;
            const qint32 size = at + 8 <= baseIndex.size() ? int32At(baseIndex, at + 4) : 0;
            // A record that points outside the data file is not trusted: no statics.
            const bool trusted = offset >= 0 && qint64(offset) + size <= m_staticsSize;
            if (hasStatics(offset, size) && !trusted)
                printLine(QStringLiteral("facet get static stamul failed"));
            if (hasStatics(offset, size) && trusted) {
                if (runLength > 0 && runStart + runLength != offset && !copyRun())
                    return reportFailure(transaction);
                if (runLength == 0)
                    runStart = offset;
                runLength += size;
                length = size;
            }
        }
        appendInt32(indexChunk, length == 0 ? -1 : qint32(written));
        appendInt32(indexChunk, qint32(length));
        appendInt32(indexChunk, b);
        written += length;
    }
    showProgress(total, true);
    if (!copyRun() || !transaction.write(indexOut, indexChunk) || !transaction.commit())
        return reportFailure(transaction);

    reopen(m_staidx);
    reopen(m_statics);
    m_staticsSize = m_statics.size();
    m_indexChunks.clear();
    m_staticsAhead.reset();
    patchSet.modifiedStatics.clear();
    for (CacheEntry &entry : patchSet.cache)
        entry.block->setStaticsClean();
    return true;
}

bool Facet::difSaveMap(int set)
{
    PatchSet &patchSet = m_sets[set];
    QSet<int> numbers = patchSet.modifiedMap;
    for (auto it = patchSet.mapPatches.cbegin(); it != patchSet.mapPatches.cend(); ++it)
        numbers.insert(it.key());
    QList<int> blocks = numbers.values();
    std::sort(blocks.begin(), blocks.end());

    SaveTransaction transaction;
    QFile *listOut = transaction.create(patchName(QStringLiteral("mapdifl"), set));
    QFile *dataOut = listOut ? transaction.create(patchSet.mapData.fileName()) : nullptr;
    if (!dataOut)
        return reportFailure(transaction);
    QByteArray list;
    QHash<int, int> index;
    for (int k = 0; k < blocks.size(); ++k) {
        appendInt32(list, blocks.at(k));
        if (!transaction.write(dataOut, editedMapBytes(blocks.at(k), set)))
            return reportFailure(transaction);
        index.insert(blocks.at(k), k);
    }
    if (!transaction.write(listOut, list) || !transaction.commit())
        return reportFailure(transaction);

    reopen(patchSet.mapData);
    patchSet.mapPatches = index;
    patchSet.modifiedMap.clear();
    for (CacheEntry &entry : patchSet.cache)
        entry.block->setMapClean();
    return true;
}

bool Facet::difSaveStatics(int set)
{
    PatchSet &patchSet = m_sets[set];
    QSet<int> numbers = patchSet.modifiedStatics;
    for (auto it = patchSet.staticsPatches.cbegin(); it != patchSet.staticsPatches.cend(); ++it)
        numbers.insert(it.key());
    QList<int> blocks = numbers.values();
    std::sort(blocks.begin(), blocks.end());

    SaveTransaction transaction;
    QFile *listOut = transaction.create(patchName(QStringLiteral("stadifl"), set));
    QFile *indexOut = listOut ? transaction.create(patchSet.staticsIndex.fileName()) : nullptr;
    QFile *dataOut = indexOut ? transaction.create(patchSet.staticsData.fileName()) : nullptr;
    if (!dataOut)
        return reportFailure(transaction);
    QByteArray list;
    QByteArray indexBytes;
    QHash<int, int> index;
    qint64 written = 0;
    for (int k = 0; k < blocks.size(); ++k) {
        const int b = blocks.at(k);
        const QByteArray bytes = editedStaticsBytes(b, set);
        appendInt32(list, b);
        appendInt32(indexBytes, bytes.isEmpty() ? -1 : qint32(written));
        appendInt32(indexBytes, qint32(bytes.size()));
        appendInt32(indexBytes, b);
        if (!transaction.write(dataOut, bytes))
            return reportFailure(transaction);
        written += bytes.size();
        index.insert(b, k);
    }
    if (!transaction.write(listOut, list) || !transaction.write(indexOut, indexBytes) || !transaction.commit())
        return reportFailure(transaction);

    reopen(patchSet.staticsIndex);
    reopen(patchSet.staticsData);
    patchSet.staticsDataSize = patchSet.staticsData.size();
    patchSet.staticsPatches = index;
    patchSet.modifiedStatics.clear();
    for (CacheEntry &entry : patchSet.cache)
        entry.block->setStaticsClean();
    return true;
}
