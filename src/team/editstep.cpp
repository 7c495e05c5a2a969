/*
 * Converts edit steps between the undo history's text, a binary wire form and changes to map
 * blocks. Entries carry tile coordinates; blockNumber maps them to a facet's column-major block
 * numbers. applyTo works on private copies in a local hash and writes rebuilt blocks into the
 * caller's map only when every entry succeeded. encode and decode must agree on field order, and
 * decode checks the length exactly against EntryBytes per entry.
 */
#include "team/editstep.h"

#include "data/tile.h"
#include "facet/mapblock.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// One flag byte, then id 2, x 4, y 4, z 2, hue 2 and tag 2 bytes: 17.
constexpr int EntryBytes = 17;

Tile tileOf(const EditStep::Entry &entry, const TileData *tileData)
{
    // tileData may be nullptr, as toUndoStep passes.
    Tile t(entry.id, entry.hue, entry.z, entry.kind, tileData);
    t.x = entry.x;
    t.y = entry.y;
    t.tag = entry.tag;
    return t;
}

int blockNumber(int x, int y, int blockHeight)
{
    // With blockHeight 512, tile 20,35 lies in block 2 * 512 + 4 = 1028.
    return (x / 8) * blockHeight + y / 8;
}

} // namespace

std::optional<EditStep> EditStep::fromUndoStep(const QStringList &step)
{
    EditStep result;
    // An empty list gives an empty step, not nothing.
    for (const QString &text : step) {
        const QStringList parts = text.split(QLatin1Char(':'));
        // A letter and seven numbers, split on ':'.
        if (parts.size() != 8 || (parts.at(0) != QLatin1String("I") && parts.at(0) != QLatin1String("D")))
            return std::nullopt;
        qint64 values[7];
        for (int i = 0; i < 7; ++i) {
            bool ok = false;
            // Read as 64-bit so out-of-range values are caught before they are narrowed.
            values[i] = parts.at(i + 1).toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        }
        Entry entry;
        entry.insert = parts.at(0) == QLatin1String("I");
        // The ranges match each field's type; x and y must not be negative, and the kind must be
        // terrain or static.
        if (values[0] < 0 || values[0] > 0xFFFF || values[1] < 0 || values[1] > 0x7FFFFFFF || values[2] < 0
            || values[2] > 0x7FFFFFFF || values[3] < -32768 || values[3] > 32767 || values[4] < 0
            || values[4] > 0xFFFF || values[5] < -32768 || values[5] > 32767 || (values[6] != int(TileKind::Terrain) && values[6] != int(TileKind::Static)))
            return std::nullopt;
        entry.id = quint16(values[0]);
        entry.x = qint32(values[1]);
        entry.y = qint32(values[2]);
        entry.z = qint16(values[3]);
        entry.hue = quint16(values[4]);
        entry.tag = qint16(values[5]);
        entry.kind = TileKind(values[6]);
        result.entries.append(entry);
    }
    return result;
}

QStringList EditStep::toUndoStep() const
{
    QStringList step;
    for (const Entry &entry : entries)
        step.append((entry.insert ? QStringLiteral("I:") : QStringLiteral("D:")) + tileOf(entry, nullptr).toText());
    return step;
}

EditStep EditStep::inverse() const
{
    EditStep result;
    // Reversed so the last change is taken back first: removing A then placing B inverts to
    // removing B then placing A.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        Entry entry = *it;
        entry.insert = !entry.insert;
        result.entries.append(entry);
    }
    return result;
}

QSet<int> EditStep::blockNumbers(int blockHeight) const
{
    QSet<int> numbers;
    // Entries in the same block collapse into one number.
    for (const Entry &entry : entries)
        numbers.insert(blockNumber(entry.x, entry.y, blockHeight));
    return numbers;
}

bool EditStep::fitsFacet(int blockWidth, int blockHeight) const
{
    for (const Entry &entry : entries) {
        // A facet of blockWidth by blockHeight blocks covers blockWidth * 8 by blockHeight * 8
        // tiles.
        if (entry.x < 0 || entry.y < 0 || entry.x >= blockWidth * 8 || entry.y >= blockHeight * 8)
            return false;
    }
    return true;
}

bool EditStep::applyTo(Blocks &blocks, int blockHeight, const TileData *tileData, QString *reason) const
{
    auto fail = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };
    QHash<int, MapBlock> work;
    for (const Entry &entry : entries) {
        const int number = blockNumber(entry.x, entry.y, blockHeight);
        auto copy = work.find(number);
        // Each block is copied once, on first touch, so later entries see what earlier entries
        // did.
        if (copy == work.end()) {
            const auto held = blocks.constFind(number);
            // A missing or null block fails the whole step before anything is written back.
            if (held == blocks.cend() || !*held)
                return fail(QStringLiteral("block %1 is not held").arg(number));
            copy = work.insert(number, **held);
        }
        const Tile t = tileOf(entry, tileData);
        if (entry.insert) {
            copy->place(t);
            // Placements cannot fail here; only removals are checked.
            continue;
        }
        // A removal must find what it removes: otherwise someone changed the
        // cell first and the step no longer says what it meant.
        if (entry.kind == TileKind::Terrain) {
            const Tile &terrain = copy->terrainAt(entry.x, entry.y);
            // Only id and z are compared for terrain.
            if (terrain.id != entry.id || terrain.z != entry.z)
                return fail(QStringLiteral("the terrain at %1,%2 changed").arg(entry.x).arg(entry.y));
        }
        if (!copy->remove(t))
            return fail(QStringLiteral("the tile %1 at %2,%3 is gone").arg(entry.id).arg(entry.x).arg(entry.y));
    }
    // Reached only when every entry succeeded; each changed block is rebuilt from its bytes into a
    // new shared_ptr, so a holder comparing pointers, as TeamClient::rebuildShown does, sees which
    // blocks changed.
    for (auto it = work.cbegin(); it != work.cend(); ++it) {
        const int number = it.key();
        blocks.insert(number, std::make_shared<MapBlock>(number, number / blockHeight, number % blockHeight,
                                                         it->mapBytes(), it->staticsBytes(), tileData));
    }
    return true;
}

QByteArray EditStep::encode() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A quint32 entry count comes first; QDataStream writes big-endian by default.
    out << quint32(entries.size());
    for (const Entry &entry : entries)
        out << quint8((entry.insert ? 1 : 0) | (entry.kind == TileKind::Static ? 2 : 0)) << entry.id << entry.x << entry.y << entry.z
            << entry.hue << entry.tag;
    return bytes;
}

std::optional<EditStep> EditStep::decode(const QByteArray &bytes, int maxEntries)
{
    QDataStream in(bytes);
    quint32 count = 0;
    in >> count;
    // The count is checked against maxEntries before reserve, and the size must match exactly:
    // three entries need 4 + 3 * 17 = 55 bytes.
    if (in.status() != QDataStream::Ok || count > quint32(maxEntries)
        || bytes.size() != 4 + qint64(count) * EntryBytes)
        return std::nullopt;
    EditStep step;
    step.entries.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint8 flags = 0;
        Entry entry;
        in >> flags >> entry.id >> entry.x >> entry.y >> entry.z >> entry.hue >> entry.tag;
        // Flags above 3 carry unknown bits and refuse the step.
        if (flags > 3 || entry.x < 0 || entry.y < 0)
            return std::nullopt;
        entry.insert = flags & 1;
        entry.kind = (flags & 2) ? TileKind::Static : TileKind::Terrain;
        step.entries.append(entry);
    }
    // Catches a read past the end that the loop did not check.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return step;
}
