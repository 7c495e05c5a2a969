/*
 * Checks a world's files by reading their raw bytes. checkMap reads a map's blocks in chunks of
 * 4096 and notes each cell's land id. It follows each block's index record into the statics file
 * and checks every static, then checks that map's patch lists, patch blocks and patch statics. Ids
 * are remembered only where first seen, so checkIds, called after all maps, looks each one up once
 * in art and tile data and then resets. Every problem goes through add(), which counts it and
 * keeps the text of the first fifty of each kind for report() and summary().
 */
#include "batch/worldcheck.h"

#include "batch/progressline.h"
#include "data/art.h"
#include "data/datafolder.h"
#include "data/tiledata.h"
#include "facet/basemap.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace {
constexpr int BlockBytes = BaseMap::BlockBytes;
constexpr int CellsPerBlock = 64;
// An index record starts with a little-endian int32 offset and an int32 length; its last 4 bytes
// are not read here.
constexpr int IndexRecordBytes = 12;
// A static record starts with a 2-byte id, then an x byte and a y byte; its remaining bytes are
// not read here.
constexpr int StaticRecordBytes = 7;
constexpr int BlocksPerRead = 4096;
// checkIds reports land ids at or above this as having no tile data, without asking art.
constexpr int LandIdLimit = 0x4000;
// One seen-bit for each possible 16-bit id.
constexpr int IdCount = 0x10000;

qint32 int32At(const char *data)
{
    return qFromLittleEndian<qint32>(data);
}

quint16 uint16At(const char *data)
{
    return qFromLittleEndian<quint16>(data);
}

// The whole file, or false with why it cannot be read.
bool readWhole(const QString &path, QByteArray &bytes, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    bytes = file.readAll();
    // A read that returns fewer bytes than the file's size counts as failure, with the file's
    // error string.
    if (bytes.size() != file.size()) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Indexed by Kind: the singular text, then the plural. summary() uses the singular only for a
// count of exactly 1.
const char *const kindNames[WorldCheck::KindCount][2] = {
    {"index record outside its file", "index records outside their file"},
    {"static outside its block", "statics outside their block"},
    {"id without art or tile data", "ids without art or tile data"},
    {"patch entry outside the facet", "patch entries outside the facet"},
    {"file too short for the facet", "files too short for the facet"},
};
}

// Both bit arrays start all false, sized so any 16-bit id can be tested without a bounds check.
WorldCheck::WorldCheck(TileData *tileData, Art *art)
    : m_tileData(tileData)
    , m_art(art)
    , m_landSeen(IdCount)
    , m_itemSeen(IdCount)
{
}

qint64 WorldCheck::blockCount(const QString &mapDir, int mapIndex)
{
    // A map that cannot be opened counts 0 blocks. Otherwise the count is width times height as
    // BaseMap::dimensions gives them for the index and file size.
    BaseMap map;
    if (!map.open(mapDir, mapIndex))
        return 0;
    int width = 0;
    int height = 0;
    BaseMap::dimensions(mapIndex, map.size(), width, height);
    return qint64(width) * height;
}

int WorldCheck::total() const
{
    int sum = 0;
    for (int count : m_counts)
        sum += count;
    return sum;
}

void WorldCheck::add(Kind kind, const QString &file, const QString &text)
{
    // The count rises for every problem, but only the first ListedPerKind keep their text; the
    // 51st of a kind is only counted.
    if (++m_counts[kind] <= ListedPerKind)
        m_listed[kind] << fileName(file) + QStringLiteral(": ") + text;
}

QStringList WorldCheck::report() const
{
    QStringList lines;
    for (int kind = 0; kind < KindCount; ++kind) {
        lines << m_listed[kind];
        // For example, 73 problems of one kind give 50 listed lines and then "... and 23 more".
        if (m_counts[kind] > ListedPerKind)
            lines << QStringLiteral("... and %1 more %2")
                         .arg(m_counts[kind] - ListedPerKind)
                         .arg(QLatin1String(kindNames[kind][1]));
    }
    return lines;
}

QString WorldCheck::summary() const
{
    QStringList parts;
    for (int kind = 0; kind < KindCount; ++kind) {
        if (m_counts[kind] > 0)
            parts << QStringLiteral("%1 %2").arg(m_counts[kind]).arg(
                QLatin1String(kindNames[kind][m_counts[kind] == 1 ? 0 : 1]));
    }
    // The blocks counted are base map blocks across all checkMap calls; patch blocks are not
    // included.
    const QString read = QStringLiteral("%1 blocks read: ").arg(m_blocksRead);
    return read + (parts.isEmpty() ? QStringLiteral("no problems found") : parts.join(QStringLiteral(", ")));
}

void WorldCheck::noteLand(const char *mapBlock, const QString &file, int block)
{
    // Skips the block's 4-byte header; each of the 64 cells is 3 bytes, with the land id in the
    // first two. The bit is tested before inserting, so the map keeps only the first file and
    // block for each id.
    const char *cells = mapBlock + 4;
    for (int i = 0; i < CellsPerBlock; ++i) {
        const int id = uint16At(cells + i * 3);
        if (!m_landSeen.testBit(id)) {
            m_landSeen.setBit(id);
            m_landIds.insert(id, Seen{file, block});
        }
    }
}

void WorldCheck::checkStatics(const char *records, qint64 length, const QString &file, int block)
{
    // Only whole 7-byte records are read: a length of 10 reads one record and ignores the last 3
    // bytes.
    for (qint64 at = 0; at + StaticRecordBytes <= length; at += StaticRecordBytes) {
        const char *record = records + at;
        const int id = uint16At(record);
        const int x = quint8(record[2]);
        const int y = quint8(record[3]);
        // Positions within a block run from 0 to 7. A static outside that range is reported but
        // its id is still noted.
        if (x > 7 || y > 7)
            add(StaticOutsideBlock, file,
                QStringLiteral("block %1: static %2 at %3,%4 lies outside its 8 x 8 block").arg(block).arg(id).arg(x).arg(y));
        if (!m_itemSeen.testBit(id)) {
            m_itemSeen.setBit(id);
            m_itemIds.insert(id, Seen{file, block});
        }
    }
}

bool WorldCheck::checkMap(const QString &mapDir, int mapIndex, const QList<int> &patchDigits, ProgressLine *progress)
{
    // Kept so each chunk below can advance the shared progress line.
    m_progress = progress;
    BaseMap map;
    if (!map.open(mapDir, mapIndex)) {
        m_error = QStringLiteral("%1: map %2 cannot be opened").arg(mapDir).arg(mapIndex);
        return false;
    }
    int width = 0;
    int height = 0;
    BaseMap::dimensions(mapIndex, map.size(), width, height);
    const int blocks = width * height;
    const QString mapFile = map.fileName();
    // A short map file is reported here, and its blocks are still read below.
    if (map.size() < qint64(blocks) * BlockBytes)
        add(ShortFile, mapFile, QStringLiteral("holds %1 of the %2 bytes of %3 x %4 blocks")
                                    .arg(map.size()).arg(qint64(blocks) * BlockBytes).arg(width).arg(height));

    const DataFolder folder(mapDir);
    const QString indexPath = folder.pathFor(QStringLiteral("staidx%1.mul").arg(mapIndex));
    const QString staticsPath = folder.pathFor(QStringLiteral("statics%1.mul").arg(mapIndex));
    QByteArray index;
    QByteArray statics;
    // The index and statics files are each read whole. Either one failing stops this map, with
    // m_error already set by readWhole.
    if (!readWhole(indexPath, index, m_error) || !readWhole(staticsPath, statics, m_error))
        return false;
    // For example, 100 blocks need 1200 index bytes; a 600-byte index is reported as holding
    // records for 50 of the 100 blocks.
    if (index.size() < qint64(blocks) * IndexRecordBytes)
        add(ShortFile, indexPath, QStringLiteral("holds records for %1 of the %2 blocks")
                                      .arg(index.size() / IndexRecordBytes).arg(blocks));

    QByteArray chunk;
    for (int first = 0; first < blocks; first += BlocksPerRead) {
        // The last chunk may be shorter: 10000 blocks are read as 4096, 4096 and 1808.
        const int count = std::min(BlocksPerRead, blocks - first);
        if (!map.readClassic(qint64(first) * BlockBytes, qint64(count) * BlockBytes, chunk)) {
            m_error = mapFile + QStringLiteral(": cannot read blocks %1 to %2").arg(first).arg(first + count - 1);
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const int block = first + i;
            noteLand(chunk.constData() + qint64(i) * BlockBytes, mapFile, block);
            // Blocks beyond the end of a short index have no statics to check, but their land ids
            // were already noted.
            if (qint64(block + 1) * IndexRecordBytes > index.size())
                continue;
            const char *record = index.constData() + qint64(block) * IndexRecordBytes;
            const qint32 offset = int32At(record);
            const qint32 length = int32At(record + 4);
            // An offset of -1 or a length that is not positive means the block has no statics,
            // which is not a problem.
            if (offset == -1 || length <= 0)
                continue;
            // The end is summed in 64 bits so it cannot overflow. For example, offset 100 with
            // length 50 against a 120-byte statics file is reported.
            if (offset < 0 || qint64(offset) + length > statics.size()) {
                add(IndexOutsideFile, indexPath,
                    QStringLiteral("block %1: record (offset %2, length %3) lies outside %4 (%5 bytes)")
                        .arg(block).arg(offset).arg(length).arg(fileName(staticsPath)).arg(statics.size()));
                continue;
            }
            checkStatics(statics.constData() + offset, length, staticsPath, block);
        }
        // Progress advances once per chunk, using the running total over all maps.
        m_blocksRead += count;
        if (m_progress)
            m_progress->advance(m_blocksRead);
    }
    // Patches are checked after the base blocks, so an id found in both is recorded with its base
    // file and block.
    for (int digit : patchDigits) {
        if (!checkPatches(mapDir, digit, blocks))
            return false;
    }
    return true;
}

bool WorldCheck::checkPatches(const QString &mapDir, int digit, int blocks)
{
    // Patch paths are built directly in mapDir; digit 1 gives mapdifl1.mul, for example.
    const auto patchPath = [&mapDir, digit](const char *kind) {
        return mapDir + QLatin1Char('/') + QLatin1String(kind) + QString::number(digit) + QStringLiteral(".mul");
    };
    // A missing patch file stays empty, so its loop below does nothing. One that exists but cannot
    // be read fails the whole map.
    const auto readIfPresent = [this](const QString &path, QByteArray &bytes) {
        return !QFileInfo::exists(path) || readWhole(path, bytes, m_error);
    };
    const QString mapListPath = patchPath("mapdifl");
    const QString mapDataPath = patchPath("mapdif");
    const QString staticsListPath = patchPath("stadifl");
    const QString staticsIndexPath = patchPath("stadifi");
    const QString staticsDataPath = patchPath("stadif");
    QByteArray mapList, mapData, staticsList, staticsIndex, staticsData;
    if (!readIfPresent(mapListPath, mapList) || !readIfPresent(mapDataPath, mapData)
        || !readIfPresent(staticsListPath, staticsList) || !readIfPresent(staticsIndexPath, staticsIndex)
        || !readIfPresent(staticsDataPath, staticsData))
        return false;

    // Each 4-byte list entry holds a block number, and entry n's replacement block is the n-th
    // BlockBytes-sized block of the data file.
    for (qint64 entry = 0; entry + 4 <= mapList.size(); entry += 4) {
        const int record = int(entry / 4);
        const qint32 block = int32At(mapList.constData() + entry);
        // An out-of-range block number is reported, yet the entry's data is still checked and
        // noted under that number.
        if (block < 0 || block >= blocks)
            add(PatchOutsideFacet, mapListPath,
                QStringLiteral("entry %1 patches block %2; the facet has %3 blocks").arg(record).arg(block).arg(blocks));
        // For example, 5 list entries with only 4 blocks of data report entry 4.
        if (qint64(record + 1) * BlockBytes > mapData.size()) {
            add(IndexOutsideFile, mapListPath,
                QStringLiteral("entry %1 has no block in %2 (%3 bytes)").arg(record).arg(fileName(mapDataPath)).arg(mapData.size()));
            continue;
        }
        noteLand(mapData.constData() + qint64(record) * BlockBytes, mapDataPath, block);
    }
    // List entry n names the block, and record n of the statics patch index locates that block's
    // statics in the patch data file.
    for (qint64 entry = 0; entry + 4 <= staticsList.size(); entry += 4) {
        const int record = int(entry / 4);
        const qint32 block = int32At(staticsList.constData() + entry);
        if (block < 0 || block >= blocks)
            add(PatchOutsideFacet, staticsListPath,
                QStringLiteral("entry %1 patches block %2; the facet has %3 blocks").arg(record).arg(block).arg(blocks));
        if (qint64(record + 1) * IndexRecordBytes > staticsIndex.size()) {
            add(IndexOutsideFile, staticsListPath,
                QStringLiteral("entry %1 has no record in %2").arg(record).arg(fileName(staticsIndexPath)));
            continue;
        }
        const char *indexRecord = staticsIndex.constData() + qint64(record) * IndexRecordBytes;
        const qint32 offset = int32At(indexRecord);
        const qint32 length = int32At(indexRecord + 4);
        if (offset == -1 || length <= 0)
            continue;
        if (offset < 0 || qint64(offset) + length > staticsData.size()) {
            add(IndexOutsideFile, staticsIndexPath,
                QStringLiteral("record %1 (offset %2, length %3) lies outside %4 (%5 bytes)")
                    .arg(record).arg(offset).arg(length).arg(fileName(staticsDataPath)).arg(staticsData.size()));
            continue;
        }
        checkStatics(staticsData.constData() + offset, length, staticsDataPath, block);
    }
    return true;
}

// A land id has tile data only when it is below LandIdLimit, and only then is art asked for it.
void WorldCheck::checkIds()
{
    for (auto it = m_landIds.cbegin(); it != m_landIds.cend(); ++it) {
        const int id = it.key();
        const bool hasData = id < LandIdLimit;
        // Art is looked up only when tile data exists, so a missing-tile-data message takes
        // precedence over missing art.
        const bool hasArt = hasData && m_art->readLand(id) != nullptr;
        if (!hasData || !hasArt)
            add(MissingId, it->file, QStringLiteral("block %1: land id 0x%2 has no %3").arg(it->block).arg(id, 4, 16, QLatin1Char('0'))
                .arg(hasData ? QStringLiteral("art") : QStringLiteral("tile data")));
    }
    for (auto it = m_itemIds.cbegin(); it != m_itemIds.cend(); ++it) {
        const int id = it.key();
        int width = 0;
        int height = 0;
        const bool hasData = m_tileData->knowsItem(id);
        // readStatic returns null for ids outside the item count and for entries that fail to
        // decode, and both are reported as having no art.
        const bool hasArt = hasData && m_art->readStatic(id, width, height) != nullptr;
        if (!hasData || !hasArt)
            add(MissingId, it->file, QStringLiteral("block %1: static id 0x%2 has no %3").arg(it->block).arg(id, 4, 16, QLatin1Char('0'))
                .arg(hasData ? QStringLiteral("art") : QStringLiteral("tile data")));
    }
    // Clearing the maps and bits means a later checkIds reports only ids seen since this one.
    m_landIds.clear();
    m_itemIds.clear();
    m_landSeen.fill(false);
    m_itemSeen.fill(false);
}
