/*
 * Folds a map's difference patches into new base files. plan turns the chosen map into steps, each
 * reading base map source, applying patch set digit and writing map target, and it totals the
 * work. run then handles each step in turn: it writes the terrain through BaseMapWriter, then the
 * statics index and data, then empties the patch files, all into one SaveTransaction that is
 * committed once at the end. Patch lists map block numbers to record numbers, following the rules
 * the facets read by. m_done carries progress across steps, so progress ends at the total from
 * plan.
 */
#include "batch/patchmerge.h"

#include "batch/progressline.h"
#include "data/datafolder.h"
#include "data/readat.h"
#include "facet/basemap.h"
#include "facet/basemapwriter.h"
#include "facet/savetransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

// Trammel reads map 1 files where they exist, and otherwise reads map 0 with patch set 1.
constexpr int TrammelMap = 1;
// An index record holds an offset, a length and a third 32-bit field, all little-endian. Patch
// statics lengths are cut to whole 7-byte entries.
constexpr int IndexRecordBytes = 12;
constexpr int StaticRecordBytes = 7;
// Blocks whose statics index records are read and written at once.
constexpr int IndexRun = 4096;
// Unpatched terrain blocks are copied at most this many at a time, so the progress line moves
// during long copies.
constexpr int CopyRun = 4000;

// One patch set's files, each named kind plus digit plus .mul: the two block lists, the terrain
// data, and the statics index and data.
const char *const PatchKinds[] = {"mapdifl", "mapdif", "stadifl", "stadifi", "stadif"};

// Little-endian read; the caller must make sure bytes holds offset + 4.
qint32 int32At(const QByteArray &bytes, qsizetype offset)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + offset;
    return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

void appendInt32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.append(bytes, 4);
}

// Opens a file that the facets read, when it exists; a missing one reads as
// empty, as it does for them.
bool openIfPresent(QFile &file, QString &reason)
{
    // A missing file returns true and stays closed, so callers test isOpen() to tell an absent
    // file from an opened one.
    if (!file.exists() || file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    reason = file.errorString();
    return false;
}

// length bytes at offset of a file whose size is known to hold them; fewer
// bytes mean the file could not be read.
bool readWhole(const QFile &file, qint64 offset, qint64 length, QByteArray &out)
{
    out = readAt(file, offset, length);
    return out.size() == length;
}

} // namespace

PatchMerge::PatchMerge(const QString &mapDir, int mapIndex)
    : m_mapDir(mapDir)
    , m_mapIndex(mapIndex)
{
}

// Patch files are named exactly so, as the facets look for them.
QString PatchMerge::patchPath(const QString &kind, int digit) const
{
    // For example, kind "mapdif" with digit 1 gives mapDir/mapdif1.mul, with no lookup through
    // DataFolder.
    return m_mapDir + QLatin1Char('/') + kind + QString::number(digit) + QStringLiteral(".mul");
}

QString PatchMerge::basePath(const QString &kind, int mapIndex) const
{
    return DataFolder(m_mapDir).pathFor(kind + QString::number(mapIndex) + QStringLiteral(".mul"));
}

bool PatchMerge::patchesPresent(int digit) const
{
    for (const char *kind : PatchKinds) {
        // Only a non-empty file counts, so patch files emptied by an earlier merge do not count as
        // patches.
        if (QFileInfo(patchPath(QLatin1String(kind), digit)).size() > 0)
            return true;
    }
    return false;
}

bool PatchMerge::fail(const QString &file, const QString &reason)
{
    m_error = QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason;
    return false;
}

bool PatchMerge::plan()
{
    m_steps.clear();
    m_report.clear();
    // The chosen map must have terrain of its own. Map 1 gets a separate message, because its
    // patches are merged through map 0 when it has no files.
    if (!BaseMap::exists(m_mapDir, m_mapIndex)) {
        if (m_mapIndex == TrammelMap)
            return fail(m_mapDir, QStringLiteral("map 1 has no files here: Trammel reads map 0 with patch set 1, "
                                                 "which --map 0 merges into map 1 files of its own"));
        return fail(m_mapDir, QStringLiteral("map %1 has no terrain file").arg(m_mapIndex));
    }
    // Whether Trammel already has map 1 files decides whether patch set 1 is left alone or written
    // out as new map 1 files.
    const bool ownTrammel = BaseMap::exists(m_mapDir, TrammelMap);
    if (m_mapIndex != 0) {
        // Any map other than 0 folds its own set into itself. For map 2 this gives source 2, digit
        // 2, target 2.
        m_steps.append({m_mapIndex, m_mapIndex, m_mapIndex, patchesPresent(m_mapIndex)});
    } else if (ownTrammel) {
        m_steps.append({0, 0, 0, patchesPresent(0)});
        if (patchesPresent(TrammelMap))
            m_report << QStringLiteral("Patch set 1 belongs to Trammel's own map 1 files: --map 1 merges it.");
    } else {
        // Trammel's files are written whenever map 0 changes, even without
        // patches of its own, since it read map 0 until now.
        m_steps.append({0, 0, 0, patchesPresent(0)});
        // Source 0 with digit 1 and target 1: Trammel's new files are map 0 plus set 1. This step
        // survives the filter below even without patches, since source and target differ.
        m_steps.append({0, 1, TrammelMap, patchesPresent(1)});
    }
    // A map that neither has patches nor is written as another keeps its files.
    m_steps.removeIf([](const Step &step) { return step.source == step.target && !step.hasPatches; });
    // isEmpty only looks at hasPatches. If sets 0 and 1 are both empty, the kept Trammel step is
    // dropped as well, so no map 1 files are written when nothing is patched.
    if (isEmpty()) {
        m_steps.clear();
        return true;
    }
    // Without Trammel terrain, map 1 statics files would become targets of this merge, so any that
    // already exist stop the plan.
    if (m_mapIndex == 0 && !ownTrammel) {
        // Files that nothing reads now, but that are nobody's to replace.
        for (const char *kind : {"staidx", "statics"}) {
            const QString stray = DataFolder(m_mapDir).find(QLatin1String(kind) + QStringLiteral("1.mul"));
            if (!stray.isEmpty())
                return fail(stray, QStringLiteral("exists without map 1's terrain; move it away and merge "
                                                  "again, so Trammel's statics can be written there"));
        }
    }

    // Each step counts its blocks twice, once for terrain and once for statics. A map of 100 by 50
    // blocks adds 10000.
    m_workBlocks = 0;
    for (const Step &step : std::as_const(m_steps)) {
        BaseMap base;
        // Opening every source here reports an unreadable base during planning, before anything is
        // written.
        if (!base.open(m_mapDir, step.source))
            return fail(base.fileName(), QStringLiteral("cannot be read"));
        int width = 0;
        int height = 0;
        BaseMap::dimensions(step.source, base.size(), width, height);
        m_workBlocks += 2 * qint64(width) * height;
    }
    return true;
}

bool PatchMerge::isEmpty() const
{
    return std::none_of(m_steps.cbegin(), m_steps.cend(), [](const Step &step) { return step.hasPatches; });
}

qint64 PatchMerge::workBlocks() const
{
    return m_workBlocks;
}

bool PatchMerge::run(ProgressLine *progress)
{
    m_done = 0;
    // Every file the steps may write, including the package name of each target, is collected so
    // that leftover work files beside them can be cleared first.
    QStringList targets;
    for (const Step &step : std::as_const(m_steps)) {
        for (const char *kind : {"map", "staidx", "statics"})
            targets << basePath(QLatin1String(kind), step.target);
        targets << DataFolder(m_mapDir).pathFor(QStringLiteral("map%1LegacyMUL.uop").arg(step.target));
        for (const char *kind : PatchKinds)
            targets << patchPath(QLatin1String(kind), step.digit);
    }
    // Work files of a save that died may fill the disk this merge needs.
    SaveTransaction::removeStaleWork(targets);

    SaveTransaction transaction;
    QStringList done;
    for (const Step &step : std::as_const(m_steps)) {
        BaseMap base;
        if (!base.open(m_mapDir, step.source))
            return fail(base.fileName(), QStringLiteral("cannot be read"));
        int width = 0;
        int height = 0;
        BaseMap::dimensions(step.source, base.size(), width, height);
        const int blocks = width * height;
        if (!mergeMap(step, base, blocks, transaction, progress)
            || !mergeStatics(step, blocks, transaction, progress) || !emptyPatches(step.digit, transaction))
            return false;
        // The messages go into the report only after commit, so a failed merge reports no map as
        // merged.
        done << (step.source == step.target
                     ? QStringLiteral("Map %1: patch set %2 merged into its base files.").arg(step.target).arg(step.digit)
                     : QStringLiteral("Map %1: written from map %2 with patch set %3.")
                           .arg(step.target)
                           .arg(step.source)
                           .arg(step.digit));
    }
    // Nothing written so far takes effect before commit; on failure the transaction names the file
    // it stopped at.
    if (!transaction.commit())
        return fail(transaction.failedFile(), transaction.errorString());
    m_report << done;
    return true;
}

// The block numbers of a patch list by their record: a number listed twice
// takes its last record, numbers outside the facet name no block, as the
// facets read it.
bool PatchMerge::readPatchList(const QString &path, qint64 blocks, QHash<int, int> &index)
{
    // The record count is bytes divided by 4, so a partial trailing record is ignored, and it is
    // capped at int so that k fits the hash. For numbers 5, 7, 5 the result is 5 mapped to 2 and 7
    // mapped to 1.
    index.clear();
    QFile list(path);
    QString reason;
    if (!openIfPresent(list, reason))
        return fail(path, reason);
    if (!list.isOpen())
        return true;
    const QByteArray bytes = list.readAll();
    if (list.error() != QFileDevice::NoError)
        return fail(path, list.errorString());
    const qsizetype records = std::min<qsizetype>(bytes.size() / 4, std::numeric_limits<int>::max());
    for (qsizetype k = 0; k < records; ++k) {
        const qint32 number = int32At(bytes, k * 4);
        if (number >= 0 && number < blocks)
            index.insert(number, int(k));
    }
    return true;
}

bool PatchMerge::mergeMap(const Step &step, BaseMap &base, int blocks, SaveTransaction &transaction,
                          ProgressLine *progress)
{
    QHash<int, int> patches;
    if (!readPatchList(patchPath(QStringLiteral("mapdifl"), step.digit), blocks, patches))
        return false;
    QFile data(patchPath(QStringLiteral("mapdif"), step.digit));
    QString reason;
    if (!openIfPresent(data, reason))
        return fail(data.fileName(), reason);
    // A missing data file counts as size 0, so every patched block then reads as zeros.
    const qint64 dataSize = data.isOpen() ? data.size() : 0;

    // A step writing another map keeps the base's layout: map 0 in a package gives
    // map1LegacyMUL.uop, a classic one gives map1.mul.
    const QString target = step.target == step.source
                               ? base.fileName()
                               : DataFolder(m_mapDir).pathFor(QStringLiteral("map") + QString::number(step.target)
                                                              + (base.isPackage() ? QStringLiteral("LegacyMUL.uop")
                                                                                  : QStringLiteral(".mul")));
    QFile *out = transaction.create(target);
    if (!out)
        return fail(transaction.failedFile(), transaction.errorString());
    // The keys are sorted so that the walk below can advance next in block order.
    QList<int> patched = patches.keys();
    std::sort(patched.begin(), patched.end());
    BaseMapWriter writer(base, transaction, out, blocks, patched);
    writer.setMapIndex(step.target);

    auto next = patched.cbegin();
    // Each pass either writes one patched block or copies unpatched blocks up to the next patch,
    // CopyRun, or the end. With 10000 blocks and block 3 patched, it copies 0 to 3, writes 3, then
    // copies 4 to 4004, 4004 to 8004 and 8004 to 10000.
    for (int b = 0; b < blocks;) {
        const bool isPatched = next != patched.cend() && *next == b;
        bool ok = true;
        int end = b + 1;
        if (isPatched) {
            // A record past the end of the data reads as zeros, as it does in the facets.
            const qint64 offset = qint64(patches.value(b)) * BaseMap::BlockBytes;
            // A record starting past the end of the data gives 0 bytes; one cut short gives what
            // remains. The padding below fills the rest of the block with zeros.
            const qint64 available = std::clamp<qint64>(dataSize - offset, 0, BaseMap::BlockBytes);
            QByteArray block;
            if (!readWhole(data, offset, available, block))
                return fail(data.fileName(), data.errorString());
            block.append(BaseMap::BlockBytes - block.size(), '\0');
            ok = writer.write(block);
            ++next;
        } else {
            end = std::min({blocks, b + CopyRun, next == patched.cend() ? blocks : *next});
            ok = writer.copy(b, end - b);
        }
        if (!ok)
            return fail(transaction.failedFile(), transaction.errorString());
        b = end;
        // Progress counts terrain blocks on top of the earlier steps, so it stays in step with
        // workBlocks.
        progress->advance(m_done + b);
    }
    if (!writer.finish())
        return fail(transaction.failedFile(), transaction.errorString());
    // m_done rises by blocks here and again after the statics, which matches the doubled count in
    // plan.
    m_done += blocks;
    return true;
}

bool PatchMerge::mergeStatics(const Step &step, int blocks, SaveTransaction &transaction, ProgressLine *progress)
{
    const DataFolder folder(m_mapDir);
    QFile baseIndex(folder.pathFor(QStringLiteral("staidx") + QString::number(step.source) + QStringLiteral(".mul")));
    QFile baseData(folder.pathFor(QStringLiteral("statics") + QString::number(step.source) + QStringLiteral(".mul")));
    // Unlike the patch files, the base statics must exist and open, or the step fails.
    for (QFile *file : {&baseIndex, &baseData}) {
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return fail(file->fileName(), file->errorString());
    }
    const qint64 baseDataSize = baseData.size();

    QHash<int, int> patches;
    if (!readPatchList(patchPath(QStringLiteral("stadifl"), step.digit), blocks, patches))
        return false;
    QFile patchIndex(patchPath(QStringLiteral("stadifi"), step.digit));
    QFile patchData(patchPath(QStringLiteral("stadif"), step.digit));
    QString reason;
    for (QFile *file : {&patchIndex, &patchData}) {
        if (!openIfPresent(*file, reason))
            return fail(file->fileName(), reason);
    }
    const qint64 patchIndexSize = patchIndex.isOpen() ? patchIndex.size() : 0;
    const qint64 patchDataSize = patchData.isOpen() ? patchData.size() : 0;

    const bool sameFiles = step.target == step.source;
    const QString indexTarget = sameFiles ? baseIndex.fileName() : basePath(QStringLiteral("staidx"), step.target);
    const QString dataTarget = sameFiles ? baseData.fileName() : basePath(QStringLiteral("statics"), step.target);
    QFile *indexOut = transaction.create(indexTarget);
    // The data file is created only when the index was, and a null at either point reports the
    // transaction's failure.
    QFile *dataOut = indexOut ? transaction.create(dataTarget) : nullptr;
    if (!dataOut)
        return fail(transaction.failedFile(), transaction.errorString());

    QByteArray baseRecords;
    QByteArray indexChunk;
    qint64 written = 0;
    // Untouched statics that follow each other in the old data file are
    // copied as one run, without passing through memory.
    qint64 runStart = 0;
    qint64 runLength = 0;
    // Resets the run even when the copy fails, so a run is never flushed twice.
    const auto copyRun = [&]() {
        const bool ok = runLength == 0 || transaction.copy(dataOut, baseData, runStart, runLength);
        runLength = 0;
        return ok;
    };
    const auto failed = [&]() { return fail(transaction.failedFile(), transaction.errorString()); };

    for (int b = 0; b < blocks; ++b) {
        // Every IndexRun blocks, the finished index chunk is written and the next slice of the
        // base index is read. For b = 4096 this reads records 4096 to 8191 from byte 49152. A
        // short index yields fewer records, and a block past its end counts as having none.
        if (b % IndexRun == 0) {
            if (!transaction.write(indexOut, indexChunk))
                return failed();
            indexChunk.clear();
            const qint64 offset = qint64(b) * IndexRecordBytes;
            const qint64 wanted = qint64(std::min(IndexRun, blocks - b)) * IndexRecordBytes;
            if (!readWhole(baseIndex, offset, std::clamp<qint64>(baseIndex.size() - offset, 0, wanted), baseRecords))
                return fail(baseIndex.fileName(), baseIndex.errorString());
        }
        qint64 length = 0;
        const auto patch = patches.constFind(b);
        if (patch != patches.cend()) {
            // A patch whose record or range the files do not hold reads as a
            // block without statics; a partial last record is dropped.
            QByteArray bytes;
            const qint64 at = qint64(*patch) * IndexRecordBytes;
            // Only the offset and length are needed, so a record holding those 8 bytes is enough.
            if (at + 8 <= patchIndexSize) {
                QByteArray record;
                if (!readWhole(patchIndex, at, 8, record))
                    return fail(patchIndex.fileName(), patchIndex.errorString());
                const qint32 offset = int32At(record, 0);
                const qint32 size = int32At(record, 4);
                // A length of 20 reads 14 bytes: two whole 7-byte entries.
                if (offset != -1 && size > 0 && offset >= 0 && qint64(offset) + size <= patchDataSize
                    && !readWhole(patchData, offset, size - size % StaticRecordBytes, bytes))
                    return fail(patchData.fileName(), patchData.errorString());
            }
            // The pending run is flushed first so that the data order matches the offsets recorded
            // in the index.
            if (!copyRun() || !transaction.write(dataOut, bytes))
                return failed();
            length = bytes.size();
        } else {
            const qsizetype at = qsizetype(b % IndexRun) * IndexRecordBytes;
            const qint32 offset = at + 8 <= baseRecords.size() ? int32At(baseRecords, at) : -1;
            const qint32 size = at + 8 <= baseRecords.size() ? int32At(baseRecords, at + 4) : 0;
            // A record that points outside the data file reads as no statics.
            if (offset != -1 && size > 0 && offset >= 0 && qint64(offset) + size <= baseDataSize) {
                // A record starting where the run ends extends it. With a run at 100 of 35 bytes,
                // offset 135 extends it, while offset 200 flushes it and starts a new run.
                if (runLength > 0 && runStart + runLength != offset && !copyRun())
                    return failed();
                if (runLength == 0)
                    runStart = offset;
                runLength += size;
                length = size;
            }
        }
        // The new record points into the new data file, or holds -1 for a block without statics,
        // and its third field is the block number.
        appendInt32(indexChunk, length == 0 ? -1 : qint32(written));
        appendInt32(indexChunk, qint32(length));
        appendInt32(indexChunk, b);
        written += length;
        // Offsets are written as 32-bit values, so output above 2 GiB would wrap and is refused.
        if (written > std::numeric_limits<qint32>::max())
            return fail(dataTarget, QStringLiteral("the statics would not fit the index's 32-bit offsets"));
        progress->advance(m_done + b + 1);
    }
    // The last run and the last index chunk are still pending after the loop.
    if (!copyRun() || !transaction.write(indexOut, indexChunk))
        return failed();
    m_done += blocks;
    return true;
}

// An emptied patch file stays, so folders that list it still find it.
bool PatchMerge::emptyPatches(int digit, SaveTransaction &transaction)
{
    // Only non-empty files are touched. Creating one in the transaction and writing nothing leaves
    // it empty on commit.
    for (const char *kind : PatchKinds) {
        const QString path = patchPath(QLatin1String(kind), digit);
        if (QFileInfo(path).size() > 0 && !transaction.create(path))
            return fail(transaction.failedFile(), transaction.errorString());
    }
    return true;
}
