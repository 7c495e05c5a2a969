/*
 * Converts a data folder's maps and art between the package (UOP) and classic (MUL) layouts into
 * another folder. plan must run first: it finds the maps and art that exist, lists the
 * single-layout files to copy and sums the work units. run then writes every output through one
 * SaveTransaction. It converts each map with its statics, copies the patch files, converts or
 * copies the art, copies the rest, and commits only if every step succeeded. m_done holds the
 * finished work units, so each step reports progress as a running total.
 */
#include "batch/layoutconverter.h"

#include "batch/progressline.h"
#include "batch/transactiondevice.h"
#include "data/art.h"
#include "data/clientfolder.h"
#include "data/datafolder.h"
#include "data/readat.h"
#include "data/uoppackage.h"
#include "data/uoppackagewriter.h"
#include "facet/basemap.h"
#include "facet/savetransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

constexpr int MapCount = 6;
// Each classic art index record holds three little-endian 32-bit values: offset, length and a
// third field that is written as 0.
constexpr int IndexRecordBytes = 12;
// Blocks read and written at a time when a map becomes a classic file.
constexpr int ChunkBlocks = 4096;
// A classic art index always covers the land tiles and the classic statics.
constexpr int ClassicArtEntries = Art::StaticBase + Art::ClassicItemCount;

// Patch file kinds; each is followed by a map digit and ".mul", as in "mapdif1.mul".
const char *const PatchKinds[] = {"mapdifl", "mapdif", "stadifl", "stadifi", "stadif"};

QString numbered(const char *kind, int number)
{
    return QLatin1String(kind) + QString::number(number) + QStringLiteral(".mul");
}

void appendInt32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.append(bytes, 4);
}

} // namespace

LayoutConverter::LayoutConverter(const QString &dataDir, const QString &outDir, Layout layout)
    : m_dataDir(dataDir)
    , m_mapDir(ClientFolder(dataDir).locations().mapDir)
    , m_outDir(outDir)
    , m_layout(layout)
{
}

bool LayoutConverter::isDataFolder(const QString &dataDir, const QString &outDir)
{
    // canonicalFilePath is empty for a folder that does not exist, so a folder still to be made
    // never counts as the data folder; existing folders are compared after links and "." or ".."
    // are resolved.
    const QString out = QFileInfo(outDir).canonicalFilePath();
    return !out.isEmpty() && out == QFileInfo(ClientFolder(dataDir).locations().mapDir).canonicalFilePath();
}

bool LayoutConverter::fail(const QString &file, const QString &reason)
{
    // Only the first failure is kept. Later calls still return false, so callers can simply write
    // return fail(...).
    if (m_error.isEmpty())
        m_error = QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason;
    return false;
}

bool LayoutConverter::failed(const SaveTransaction &transaction)
{
    return fail(transaction.failedFile(), transaction.errorString());
}

bool LayoutConverter::plan()
{
    m_maps.clear();
    m_workUnits = 0;
    if (isDataFolder(m_dataDir, m_outDir))
        return fail(m_outDir, QStringLiteral("is the data folder; the converted files need a folder of their own"));
    if (QFileInfo::exists(m_outDir) && !QFileInfo(m_outDir).isDir())
        return fail(m_outDir, QStringLiteral("is not a folder"));

    // Maps whose files are absent are skipped, but one that exists and cannot be opened stops the
    // plan.
    for (int mapIndex = 0; mapIndex < MapCount; ++mapIndex) {
        if (!BaseMap::exists(m_mapDir, mapIndex))
            continue;
        BaseMap base;
        if (!base.open(m_mapDir, mapIndex))
            return fail(base.fileName(), QStringLiteral("cannot be read"));
        int width = 0;
        int height = 0;
        // The block grid comes from the map number and base.size(); width times height is both the
        // number of blocks to convert and the map's share of the work units.
        BaseMap::dimensions(mapIndex, base.size(), width, height);
        m_maps.append({mapIndex, width * height});
        m_workUnits += qint64(width) * height;
    }

    const ClientFolder::Locations locations = ClientFolder(m_dataDir).locations();
    // Art comes from a package in artMul's place first, then from artLegacyMUL.uop beside artMul,
    // and only then from artidx.mul with art.mul, which must both exist; with none of these, no
    // art is converted.
    if (UopPackage::isPackage(locations.artMul)) {
        m_artPackage = locations.artMul;
    } else {
        const QString besidePackage = DataFolder(QFileInfo(locations.artMul).absolutePath())
                                          .find(QStringLiteral("artLegacyMUL.uop"));
        if (!besidePackage.isEmpty())
            m_artPackage = besidePackage;
        else if (QFileInfo::exists(locations.artMul) && QFileInfo::exists(locations.artIdx)) {
            m_artIndex = locations.artIdx;
            m_artData = locations.artMul;
        }
    }
    // Files with one layout only, copied so the new folder is a whole data set.
    m_otherFiles.clear();
    for (const QString &path : {locations.tileDataMul, locations.huesMul, locations.radarCol, locations.texIdx,
                                locations.texMapsMul, locations.multiIdx, locations.multiMul}) {
        if (QFileInfo(path).isFile())
            m_otherFiles << path;
    }
    const bool hasArt = !m_artPackage.isEmpty() || !m_artData.isEmpty();
    // Art always adds Art::EntryCount units, whether it is converted or copied, which matches what
    // convertArt adds to m_done.
    if (hasArt)
        m_workUnits += Art::EntryCount;
    if (m_maps.isEmpty() && !hasArt)
        return fail(m_dataDir, QStringLiteral("holds neither maps nor art"));
    return true;
}

QFile *LayoutConverter::create(const QString &fileName, SaveTransaction &transaction)
{
    // Each file is added to the report as soon as the transaction creates it; the report is
    // printed only after a successful run.
    QFile *file = transaction.create(m_outDir + QLatin1Char('/') + fileName);
    if (file)
        m_report << QDir::toNativeSeparators(m_outDir + QLatin1Char('/') + fileName);
    return file;
}

bool LayoutConverter::run(ProgressLine *progress)
{
    m_done = 0;
    m_report.clear();
    // Only the folder itself is made (its parent must exist), so a failure
    // can take it away again.
    const bool createdFolder = !QFileInfo::exists(m_outDir);
    // QDir::mkdir makes only the last level, so a missing parent folder fails here.
    if (createdFolder && !QDir().mkdir(m_outDir))
        return fail(m_outDir, QStringLiteral("cannot be created"));
    bool ok = true;
    {
        SaveTransaction transaction;
        // Maps go first, so m_done holds the sum of all map blocks before art progress starts.
        for (const MapSize &map : std::as_const(m_maps)) {
            ok = convertMap(map, transaction, progress);
            if (!ok)
                break;
        }
        if (ok)
            ok = copyPatches(transaction) && convertArt(transaction, progress);
        // Once ok is false, the remaining files are not copied, though the loop still passes over
        // the list.
        for (const QString &path : std::as_const(m_otherFiles)) {
            if (ok)
                ok = copyAsIs(path, transaction);
        }
        // The files take their final names only at commit, so an earlier failure leaves no partial
        // set under the target names.
        if (ok && !transaction.commit())
            ok = failed(transaction);
    }
    // rmdir removes only an empty folder, so the folder made here disappears only if nothing else
    // is in it.
    if (!ok && createdFolder)
        QDir().rmdir(m_outDir);
    return ok;
}

// Copies a file that has one layout only, under the name it has in the
// source folder.
bool LayoutConverter::copyAsIs(const QString &source, SaveTransaction &transaction)
{
    // The whole file is copied from offset 0 under its own file name, so staidx0.mul stays
    // staidx0.mul in the output folder.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(source, in.errorString());
    QFile *out = create(QFileInfo(source).fileName(), transaction);
    if (!out || !transaction.copy(out, in, 0, in.size()))
        return failed(transaction);
    return true;
}

bool LayoutConverter::writePackage(const UopPackageWriter &package, const QString &fileName,
                                   SaveTransaction &transaction)
{
    QFile *out = create(fileName, transaction);
    if (!out)
        return failed(transaction);
    TransactionDevice device(transaction, out);
    // A failed package write is reported with the transaction's failed file and error text.
    return package.write(device) || failed(transaction);
}

bool LayoutConverter::convertMap(const MapSize &map, SaveTransaction &transaction, ProgressLine *progress)
{
    BaseMap base;
    if (!base.open(m_mapDir, map.mapIndex))
        return fail(base.fileName(), QStringLiteral("cannot be read"));
    // Reads count blocks starting at block first, addressed in bytes at BlockBytes per block; a
    // short read fails the whole conversion.
    const auto readBlocks = [&](int first, int count, QByteArray &bytes) {
        if (base.readClassic(qint64(first) * BaseMap::BlockBytes, qint64(count) * BaseMap::BlockBytes, bytes))
            return true;
        return fail(base.fileName(), QStringLiteral("cannot be read whole"));
    };

    if (m_layout == Package) {
        // Entries of BlocksPerEntry blocks (the last one shorter), stored
        // uncompressed, as current clients ship them.
        UopPackageWriter package;
        // One entry per BlocksPerEntry blocks, numbered from 0: a map two and a half entries long
        // gives three entries, and the last holds the remaining half.
        for (int first = 0, entry = 0; first < map.blocks; first += BaseMap::BlocksPerEntry, ++entry) {
            QByteArray bytes;
            if (!readBlocks(first, std::min(BaseMap::BlocksPerEntry, map.blocks - first), bytes))
                return false;
            package.addEntry(BaseMap::entryName(map.mapIndex, entry), bytes);
            // m_done holds the blocks of the maps already converted, so progress keeps counting
            // across maps.
            progress->advance(m_done + first + BaseMap::BlocksPerEntry);
        }
        if (!writePackage(package, QStringLiteral("map%1LegacyMUL.uop").arg(map.mapIndex), transaction))
            return false;
    } else {
        QFile *out = create(numbered("map", map.mapIndex), transaction);
        if (!out)
            return failed(transaction);
        // The classic file is written ChunkBlocks blocks at a time, so at most that many blocks
        // are held in memory.
        for (int first = 0; first < map.blocks; first += ChunkBlocks) {
            QByteArray bytes;
            if (!readBlocks(first, std::min(ChunkBlocks, map.blocks - first), bytes))
                return false;
            if (!transaction.write(out, bytes))
                return failed(transaction);
            progress->advance(m_done + first + ChunkBlocks);
        }
    }
    m_done += map.blocks;

    const DataFolder folder(m_mapDir);
    // Statics have only one layout and are copied as they are when found; a map without them is
    // still converted.
    for (const char *kind : {"staidx", "statics"}) {
        const QString source = folder.find(numbered(kind, map.mapIndex));
        if (!source.isEmpty() && !copyAsIs(source, transaction))
            return false;
    }
    return true;
}

// Every patch file once: map 0's second set and map 1 share the digit 1.
// They are looked for under these exact names.
bool LayoutConverter::copyPatches(SaveTransaction &transaction)
{
    // Every digit from 0 to 5 is tried with every kind, 30 names in all, and each one that is a
    // file is copied once.
    for (int digit = 0; digit < MapCount; ++digit) {
        for (const char *kind : PatchKinds) {
            const QString source = m_mapDir + QLatin1Char('/') + numbered(kind, digit);
            if (QFileInfo(source).isFile() && !copyAsIs(source, transaction))
                return false;
        }
    }
    return true;
}

// Art already in the wanted layout is copied as it is.
bool LayoutConverter::convertArt(SaveTransaction &transaction, ProgressLine *progress)
{
    const bool fromPackage = !m_artPackage.isEmpty();
    if (!fromPackage && m_artData.isEmpty())
        return true;
    // When source and target layouts match, the art is copied as it is and all its units count as
    // done at once.
    if (fromPackage == (m_layout == Package)) {
        m_done += Art::EntryCount;
        return fromPackage ? copyAsIs(m_artPackage, transaction)
                           : copyAsIs(m_artIndex, transaction) && copyAsIs(m_artData, transaction);
    }
    return fromPackage ? artToClassic(transaction, progress) : artToPackage(transaction, progress);
}

bool LayoutConverter::artToPackage(SaveTransaction &transaction, ProgressLine *progress)
{
    QFile index(m_artIndex);
    QFile data(m_artData);
    if (!index.open(QIODevice::ReadOnly))
        return fail(m_artIndex, index.errorString());
    if (!data.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(m_artData, data.errorString());
    // At most Art::EntryCount records are read; a shorter index gives fewer entries, and the
    // integer division below ignores a trailing partial record.
    const QByteArray records = index.read(qint64(Art::EntryCount) * IndexRecordBytes);
    const qint64 dataSize = data.size();
    // Entries whose record points outside art.mul have no image: none is written.
    UopPackageWriter package;
    for (int i = 0; i < records.size() / IndexRecordBytes; ++i) {
        const char *record = records.constData() + qsizetype(i) * IndexRecordBytes;
        const qint32 offset = qFromLittleEndian<qint32>(record);
        const qint32 length = qFromLittleEndian<qint32>(record + 4);
        // A negative offset, a non-positive length or a range past art.mul's end means the entry
        // has no image; it is skipped rather than treated as an error.
        if (offset < 0 || length <= 0 || qint64(offset) + length > dataSize)
            continue;
        const QByteArray bytes = readAt(data, offset, length);
        // The range was already checked against the file size, so a short read here is an error.
        if (bytes.size() != length)
            return fail(m_artData, data.errorString());
        package.addEntry(Art::packageEntryName(i), bytes);
        progress->advance(m_done + i);
    }
    if (!writePackage(package, QStringLiteral("artLegacyMUL.uop"), transaction))
        return false;
    m_done += Art::EntryCount;
    return true;
}

bool LayoutConverter::artToClassic(SaveTransaction &transaction, ProgressLine *progress)
{
    UopPackage package;
    QString error;
    if (!package.open(m_artPackage, &error))
        return fail(m_artPackage, error);
    QFile *indexOut = create(QStringLiteral("artidx.mul"), transaction);
    QFile *dataOut = indexOut ? create(QStringLiteral("art.mul"), transaction) : nullptr;
    if (!dataOut)
        return failed(transaction);
    QByteArray records;
    qint64 written = 0;
    // The index never has fewer than ClassicArtEntries records, and has more only up to the last
    // entry that holds data.
    int count = ClassicArtEntries;
    // Damaged entries read as no image in the editor: they are left out too.
    for (int i = 0; i < Art::EntryCount; ++i) {
        // Entries are looked up by the hash of their package name; an entry left without bytes
        // gets a record with offset -1 and length 0.
        const quint64 hash = UopPackage::hashName(Art::packageEntryName(i));
        QByteArray bytes;
        if (package.contains(hash) && package.read(hash, bytes) && !bytes.isEmpty()) {
            // Index offsets are signed 32-bit, so the art written so far plus this entry must stay
            // within qint32's maximum.
            if (written + bytes.size() > std::numeric_limits<qint32>::max())
                return fail(m_outDir + QStringLiteral("/art.mul"),
                            QStringLiteral("the art would not fit the index's 32-bit offsets"));
            if (!transaction.write(dataOut, bytes))
                return failed(transaction);
            count = std::max(count, i + 1);
        }
        appendInt32(records, bytes.isEmpty() ? -1 : qint32(written));
        appendInt32(records, qint32(bytes.size()));
        appendInt32(records, 0);
        // written grows by exactly the bytes appended to art.mul, so the next entry's offset
        // points just past this one.
        written += bytes.size();
        progress->advance(m_done + i);
    }
    // Records past count are dropped: with data up to entry i, the index keeps
    // max(ClassicArtEntries, i + 1) records of 12 bytes each.
    records.truncate(qsizetype(count) * IndexRecordBytes);
    if (!transaction.write(indexOut, records))
        return failed(transaction);
    m_done += Art::EntryCount;
    return true;
}
