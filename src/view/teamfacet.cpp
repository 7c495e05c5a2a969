/*
 * Sets up a local Facet over zero-filled files in a temporary folder, sized to the server's facet,
 * and then keeps it in step with a TeamClient. Each block of patch set 0 that the facet reads has
 * its number queued, and the queue goes to the server in one fetch per event-loop pass. The
 * client's blocksChanged signal copies arriving contents into the facet. Steps applied by the
 * attached UndoMgr become EditSteps and are submitted; a submitted step waits in m_sent under its
 * sequence number until it is accepted or rejected. A step the client cannot submit is undone in
 * the facet at once.
 */
#include "view/teamfacet.h"

#include "data/tile.h"
#include "facet/basemap.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "team/teamclient.h"

#include <QFile>
#include <QTimer>

#include <algorithm>

namespace {

// Bytes in one statics index record; the blank index file is this size times the block count.
constexpr qint64 StaticsIndexRecordBytes = 12;

// Map numbers whose files this editor sizes by their length alone; map 0
// would also want patch files.
constexpr int BlankMapIndexes[] = {2, 3, 4, 5, 1};

} // namespace

TeamFacet::TeamFacet(TeamClient *client, TileData *tileData, RadarCol *radarColors, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_tileData(tileData)
{
    const int width = client->blockWidth();
    const int height = client->blockHeight();
    // The map file length the server's block counts imply. Each candidate map number is asked
    // which width and height that length gives, and the first one that matches the server's counts
    // is used.
    const qint64 mapBytes = qint64(width) * height * MapBlock::MapBytes;
    int mapIndex = -1;
    for (int candidate : BlankMapIndexes) {
        int w = 0;
        int h = 0;
        BaseMap::dimensions(candidate, mapBytes, w, h);
        if (w == width && h == height) {
            mapIndex = candidate;
            break;
        }
    }
    if (width <= 0 || height <= 0 || mapIndex < 0) {
        m_error = tr("The server's facet (%1 x %2 blocks) has a size this editor cannot hold.").arg(width).arg(height);
        return;
    }
    // The temporary folder must exist and all three files must be new; if not, m_facet stays null
    // and m_error says why.
    if (!m_blankFolder.isValid() || !makeBlankFiles(mapIndex)) {
        m_error = tr("Unable to make the local files of the server's facet: %1").arg(m_blankFolder.errorString());
        return;
    }
    m_facet = std::make_unique<Facet>(m_blankFolder.path(), mapIndex, tileData, radarColors);
    // A facet that opens with block counts other than the server's is discarded too.
    if (!m_facet->isValid() || m_facet->blockWidth() != width || m_facet->blockHeight() != height) {
        m_facet.reset();
        m_error = tr("Unable to open the local files of the server's facet.");
        return;
    }
    connect(m_facet.get(), &Facet::blockRead, this, &TeamFacet::onBlockRead);
    connect(m_client, &TeamClient::blocksChanged, this, &TeamFacet::onBlocksChanged);
    // An accepted step only leaves m_sent; the history keeps it.
    connect(m_client, &TeamClient::stepAccepted, this, [this](quint32 seq) { m_sent.remove(seq); });
    connect(m_client, &TeamClient::stepRejected, this, [this](quint32 seq, const QString &reason) {
        forget(seq);
        emit message(tr("The server refused an edit, which was taken back: %1").arg(reason));
    });
    // Blocks asked for while the connection was down never got an answer.
    connect(m_client, &TeamClient::stateChanged, this, [this](TeamClient::State state) {
        if (state != TeamClient::State::LoggedIn)
            return;
        // On each login, every wanted block that the client does not hold and that is not already
        // queued is queued again, and then the queue is fetched.
        const QList<int> held = m_client->heldBlocks();
        for (int number : std::as_const(m_wanted)) {
            if (!held.contains(number) && !m_toFetch.contains(number))
                m_toFetch.append(number);
        }
        fetchWanted();
    });
}

TeamFacet::~TeamFacet() = default;

// Zero-filled files read as blank terrain and statics index records of no
// length, i.e. no statics; sized, never written, they take no disk space.
bool TeamFacet::makeBlankFiles(int mapIndex)
{
    const qint64 blocks = qint64(m_client->blockWidth()) * m_client->blockHeight();
    const QString digit = QString::number(mapIndex);
    const struct {
        QString name;
        qint64 size;
    } files[] = {
        {QStringLiteral("map") + digit + QStringLiteral(".mul"), blocks * MapBlock::MapBytes},
        {QStringLiteral("staidx") + digit + QStringLiteral(".mul"), blocks * StaticsIndexRecordBytes},
        {QStringLiteral("statics") + digit + QStringLiteral(".mul"), 0},
    };
    for (const auto &file : files) {
        QFile blank(m_blankFolder.filePath(file.name));
        // NewOnly makes open fail when the file already exists. resize sets the length without
        // writing any data.
        if (!blank.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !blank.resize(file.size))
            return false;
    }
    return true;
}

void TeamFacet::attach(UndoMgr *undo)
{
    m_undo = undo;
    connect(undo, &UndoMgr::stepApplied, this, &TeamFacet::onStepApplied);
}

void TeamFacet::onBlockRead(int number, int set)
{
    // Only patch set 0 is fetched, and each block number is queued only once, since m_wanted is
    // only ever added to here.
    if (set != 0 || m_wanted.contains(number))
        return;
    m_wanted.insert(number);
    m_toFetch.append(number);
    // One fetch for every block a paint or a radar sweep reads.
    if (m_toFetch.size() == 1)
        QTimer::singleShot(0, this, &TeamFacet::fetchWanted);
}

void TeamFacet::fetchWanted()
{
    // When not logged in, the queue is kept, and the stateChanged handler sends it after login.
    if (m_toFetch.isEmpty() || m_client->state() != TeamClient::State::LoggedIn)
        return;
    m_client->fetchBlocks(m_toFetch);
    m_toFetch.clear();
}

void TeamFacet::onBlocksChanged(const QList<int> &numbers)
{
    const int height = m_client->blockHeight();
    for (int number : numbers) {
        const std::shared_ptr<const MapBlock> shown = m_client->block(number);
        // Block numbers run down columns, number = bx * height + by. Example: block 5 with height
        // 4 is column 1, row 1, which starts at cell (8, 8).
        if (shown)
            m_facet->replaceBlock((number / height) * 8, (number % height) * 8, shown->mapBytes(),
                                  shown->staticsBytes(), 0);
    }
    emit changed();
}

void TeamFacet::onStepApplied(const UndoMgr::Step &entries, bool undone)
{
    // An undo is sent as the inverse of the recorded step; a command or a redo is sent as
    // recorded.
    const std::optional<EditStep> recorded = EditStep::fromUndoStep(entries);
    if (!recorded || recorded->entries.isEmpty())
        return;
    const EditStep step = undone ? recorded->inverse() : *recorded;
    if (m_client->submit(step)) {
        // The history entry and its direction are kept under the client's sequence number, so a
        // rejection can find them.
        m_sent.insert(m_client->lastSubmitted(), {entries, undone});
        return;
    }
    // A step that was not submitted is restored in the facet and dropped from the history, so undo
    // never replays it.
    takeBack(step);
    if (m_undo)
        m_undo->forget(entries, undone);
    emit changed();
    emit message(tr("The edit was taken back: its blocks have not arrived from the server yet, or "
                    "what it changes was changed first by someone else."));
}

void TeamFacet::forget(quint32 seq)
{
    const auto sent = m_sent.constFind(seq);
    if (sent == m_sent.cend())
        return;
    if (m_undo)
        m_undo->forget(sent->step, sent->undone);
    m_sent.erase(sent);
}

void TeamFacet::takeBack(const EditStep &step)
{
    const int height = m_client->blockHeight();
    const QSet<int> numbers = step.blockNumbers(height);
    EditStep unheld;
    for (const EditStep::Entry &entry : step.entries) {
        // A cell's block number is (x / 8) * height + y / 8, the same numbering onBlocksChanged
        // uses.
        if (!m_client->block((entry.x / 8) * height + entry.y / 8))
            unheld.entries.append(entry);
    }
    // The inverse, entry by entry as the history's undo does: terrain is
    // only ever placed, which replaces the cell's terrain.
    for (const QString &text : unheld.inverse().toUndoStep()) {
        // Each entry starts with "I:" or "D:", so the tile text begins at index 2.
        const Tile tile(m_tileData, text.mid(2));
        if (text.startsWith(QLatin1Char('I')))
            m_facet->placeTile(tile.x, tile.y, tile, 0);
        else if (tile.kind == TileKind::Static)
            m_facet->removeTile(tile.x, tile.y, tile, 0);
    }
    QList<int> held;
    for (int number : numbers) {
        if (m_client->block(number))
            held.append(number);
    }
    // Held blocks are overwritten with the client's contents, which also emits changed().
    onBlocksChanged(held);
}
