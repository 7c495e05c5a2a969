/*
 * Keeps the facets of one world folder, opening each on first use and caching it by map index, so
 * window indexes that share a map share one Facet. A step changes the world in two calls: prepare
 * works it out on copies of the touched blocks and returns their new bytes without changing the
 * facet, and commit later writes those bytes in. fetch reads current block bytes for clients. save
 * writes each modified facet after backUp copies its files into a timestamped folder. While save
 * runs, m_saving is set and any message the save would show becomes the error text.
 */
#include "server/worldstore.h"

#include "batch/facetnames.h"
#include "data/datafolder.h"
#include "data/messages.h"
#include "facet/facet.h"
#include "facet/mapblock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

WorldStore::WorldStore(const QString &worldDir)
    : m_worldDir(worldDir)
    , m_files(worldDir)
{
}

WorldStore::~WorldStore() = default;

// Only the tile data is read here; facets are opened lazily by facet().
bool WorldStore::load(QString *error)
{
    if (m_files.load(GameFiles::TileDataFile))
        return true;
    if (error)
        *error = m_files.error();
    return false;
}

Facet *WorldStore::facet(int index)
{
    if (index < 0 || index >= FacetNames::Count)
        return nullptr;
    // The place is cached even when the map later fails to open, so a failed open is retried on
    // the next call while the lookup is not repeated.
    auto place = m_places.find(index);
    if (place == m_places.end()) {
        Place located;
        FacetNames::locate(index, m_files.mapDir(), located.mapIndex, located.set);
        place = m_places.insert(index, located);
    }
    auto map = m_maps.find(place->mapIndex);
    if (map == m_maps.end()) {
        auto opened = std::make_shared<Facet>(m_files.mapDir(), place->mapIndex, m_files.tileData(), nullptr);
        // An invalid facet is not cached, so the next call tries to open it again.
        if (!opened->isValid())
            return nullptr;
        map = m_maps.insert(place->mapIndex, opened);
    }
    return map->get();
}

// Returns 0 for an index facet() has not yet located, which is why fetch, prepare and commit call
// facet() first.
int WorldStore::patchSet(int index) const
{
    return m_places.value(index).set;
}

QList<TeamMessage::Block> WorldStore::fetch(int index, const QList<qint32> &numbers)
{
    QList<TeamMessage::Block> blocks;
    Facet *f = facet(index);
    if (!f)
        return blocks;
    const int set = patchSet(index);
    for (qint32 number : numbers) {
        // Block numbers run down columns: number = blockColumn * blockHeight + blockRow, so with
        // blockHeight 512 the number 1030 is column 2, row 6.
        if (number < 0 || number >= f->blockWidth() * f->blockHeight())
            continue;
        // Multiplying by 8 turns the block column and row into the tile coordinates of the block's
        // corner, e.g. 16,48 for number 1030 above.
        const MapBlock *block = f->block((number / f->blockHeight()) * 8, (number % f->blockHeight()) * 8, set);
        // Unreadable blocks are left out, so the reply can hold fewer blocks than were asked for.
        if (block)
            blocks.append({number, block->mapBytes(), block->staticsBytes()});
    }
    return blocks;
}

bool WorldStore::prepare(int index, const EditStep &step, QList<TeamMessage::Block> &result, QString &reason)
{
    Facet *f = facet(index);
    if (!f) {
        reason = QStringLiteral("the world has no such facet");
        return false;
    }
    if (!step.fitsFacet(f->blockWidth(), f->blockHeight())) {
        reason = QStringLiteral("the step reaches past the facet");
        return false;
    }
    const int set = patchSet(index);
    const QSet<int> numbers = step.blockNumbers(f->blockHeight());
    EditStep::Blocks blocks;
    for (int number : numbers) {
        const MapBlock *block = f->block((number / f->blockHeight()) * 8, (number % f->blockHeight()) * 8, set);
        if (!block) {
            reason = QStringLiteral("block %1 cannot be read").arg(number);
            return false;
        }
        // Copies, not the facet's own blocks, go to applyTo, so a refused step leaves the facet as
        // it was.
        blocks.insert(number, std::make_shared<MapBlock>(*block));
    }
    if (!step.applyTo(blocks, f->blockHeight(), m_files.tileData(), &reason))
        return false;
    // result is cleared only after success and then holds every block the step touches, changed or
    // not.
    result.clear();
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
        result.append({it.key(), it.value()->mapBytes(), it.value()->staticsBytes()});
    return true;
}

bool WorldStore::commit(int index, const QList<TeamMessage::Block> &blocks)
{
    Facet *f = facet(index);
    if (!f)
        return false;
    const int set = patchSet(index);
    bool ok = true;
    for (const TeamMessage::Block &block : blocks) {
        if (block.number < 0 || block.number >= f->blockWidth() * f->blockHeight()) {
            ok = false;
            continue;
        }
        // replaceBlock comes before && ok so a block is still written after an earlier one failed;
        // ok ends false if any block failed.
        ok = f->replaceBlock((block.number / f->blockHeight()) * 8, (block.number % f->blockHeight()) * 8,
                             block.mapBytes, block.staticsBytes, set)
             && ok;
    }
    return ok;
}

bool WorldStore::isModified() const
{
    // Only facets that facet() has located are checked.
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        const std::shared_ptr<Facet> map = m_maps.value(it->mapIndex);
        if (map && map->isModified(it->set))
            return true;
    }
    return false;
}

bool WorldStore::save(int keepBackups, QList<int> &saved, QString &error)
{
    m_saving = true;
    bool ok = true;
    // What the save would show in a message box becomes the error.
    const Messages::Handler previous = Messages::setHandler([&error](const Messages::Request &request) {
        error = request.text;
        return int(Messages::Ok);
    });
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        const std::shared_ptr<Facet> map = m_maps.value(it->mapIndex);
        if (!map || !map->isModified(it->set))
            continue;
        // The backup runs first and a failed backup skips the save, so no files are replaced
        // without a copy.
        if (!backUp(it->mapIndex, keepBackups, error) || !map->save(it->set)) {
            // The fallback text applies only while error is empty, so text from an earlier facet's
            // failure is kept.
            if (error.isEmpty())
                error = QStringLiteral("%1 could not be saved").arg(FacetNames::title(it.key()));
            ok = false;
            continue;
        }
        // saved receives the window index, not the map index.
        saved.append(it.key());
    }
    Messages::setHandler(previous);
    m_saving = false;
    return ok;
}

// Copies the files a full save of the facet replaces into a new folder under
// backups/, then removes the oldest folders beyond keepBackups.
bool WorldStore::backUp(int mapIndex, int keepBackups, QString &error)
{
    QDir backups(QDir(m_worldDir).filePath(QStringLiteral("backups")));
    // The zero-padded date, time and milliseconds make name order the same as creation order,
    // which the trimming below relies on.
    const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                         + QStringLiteral("-map") + QString::number(mapIndex);
    if (!backups.mkpath(name)) {
        error = backups.filePath(name) + QStringLiteral(": cannot be created");
        return false;
    }
    const DataFolder folder(m_files.mapDir());
    const QString digit = QString::number(mapIndex);
    for (const QString &kind : {QStringLiteral("map%1.mul"), QStringLiteral("map%1LegacyMUL.uop"),
                                QStringLiteral("staidx%1.mul"), QStringLiteral("statics%1.mul")}) {
        // Files the folder lacks are skipped, so a map without a .uop, for example, still backs
        // up.
        const QString source = folder.find(kind.arg(digit));
        if (source.isEmpty())
            continue;
        const QString target = backups.filePath(name + QLatin1Char('/') + QFileInfo(source).fileName());
        if (!QFile::copy(source, target)) {
            error = QStringLiteral("%1 could not be backed up to %2").arg(source, target);
            return false;
        }
    }
    // Only this map's folders are listed, sorted by name, oldest first.
    QStringList old = backups.entryList({QStringLiteral("*-map") + digit}, QDir::Dirs | QDir::NoDotAndDotDot,
                                        QDir::Name);
    // At least one folder is kept, so the one just made survives even with keepBackups 0; with
    // keepBackups 5 and seven folders, the two oldest are removed.
    while (old.size() > std::max(keepBackups, 1)) {
        QDir(backups.filePath(old.takeFirst())).removeRecursively();
    }
    return true;
}
