/*
 * Tests MimeMgr's encoding of a TileGroup into clipboard data and its decoding back into a
 * PasteBuffer, plus Placement's altitude rules. Payloads are built byte by byte as
 * QDataStream-style strings: a version, a reference x:y:z, then one id:x:y:z:hue:tag:kind string
 * per tile. The decode tests cover malformed input, the size and per-cell limits with their
 * Refusal codes, the cache that skips parsing bytes equal to the last payload, and a time bound on
 * full-size payloads. encode is checked to refuse exactly what decode would refuse.
 */
#include "testenvironment.h"
#include "view/mimemgr.h"
#include "view/placement.h"
#include "view/tilegroup.h"

#include <QMimeData>
#include <QtEndian>
#include <QtTest>

#include <ctime>
#include <functional>
#include <memory>

namespace {

// One QDataStream string as raw bytes: little-endian byte count, UTF-16LE.
QByteArray str(const QString &text)
{
    // The count is in bytes, not characters. For example, "1.0" gives a count of 6 followed by six
    // bytes, ten bytes in all.
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(quint32(text.size() * 2), bytes.data());
    for (const QChar c : text) {
        // Low byte first, then high byte, of each UTF-16 unit.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A bare 4-byte little-endian count with nothing after it, used to build truncated entries.
// 0xFFFFFFFF is QDataStream's marker for a null string.
QByteArray count(quint32 n)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(n, bytes.data());
    return bytes;
}

// A static at (x, y, z). The constructor takes no cell, so x and y are set afterwards.
Tile staticTile(int id, int x, int y, int z, int hue = 0)
{
    Tile t(quint16(id), quint16(hue), qint16(z), TileKind::Static, nullptr);
    t.x = x;
    t.y = y;
    return t;
}

// A payload of tiles filling up to 64 KiB short of MimeMgr::MaxPayloadBytes
// (room for a last tile or cell a case adds), the ASCII text of tile i given
// by tileText(i). Written directly, since the payloads are large.
QByteArray fullPayload(const std::function<QByteArray(int)> &tileText, int &tiles)
{
    // Starts with version "1.0" and reference 0:0:0. It then appends tile i until the next tile
    // would pass MaxPayloadBytes - 64 KiB, and leaves in tiles the count written.
    QByteArray bytes = str(QStringLiteral("1.0")) + str(QStringLiteral("0:0:0"));
    // Reserves the full limit up front, so a buffer growing to megabytes is never reallocated.
    bytes.reserve(MimeMgr::MaxPayloadBytes);
    for (tiles = 0;; ++tiles) {
        const QByteArray text = tileText(tiles);
        const qsizetype at = bytes.size();
        // Stops before writing a tile that would not fit, so the payload always ends on a whole
        // tile.
        if (at + 4 + 2 * text.size() > MimeMgr::MaxPayloadBytes - 64 * 1024)
            return bytes;
        // Each tile takes 4 count bytes plus two bytes per ASCII character, written straight into
        // the resized buffer without building a QString.
        bytes.resize(at + 4 + 2 * text.size());
        char *out = bytes.data() + at;
        qToLittleEndian<quint32>(quint32(text.size() * 2), out);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // An ASCII byte widened to UTF-16LE: the byte itself, then a zero high byte.
            out[4 + 2 * i] = text.at(i);
            out[5 + 2 * i] = 0;
        }
    }
}

// The text form id:x:y:z:0:tag:1 of a static.
QByteArray staticText(int id, int x, int y, int z, int tag)
{
    const char colon = ':';
    // For example, staticText(1300, 7, 0, 2, 1) gives "1300:7:0:2:0:1:1".
    return QByteArray::number(id) + colon + QByteArray::number(x) + colon + QByteArray::number(y) + colon
           + QByteArray::number(z) + ":0:" + QByteArray::number(tag) + ":1";
}

// The group Selection::group builds for statics at (10, 20, z 5) and
// (12, 21, z 8) on ground 3 at (10, 20).
TileGroup twoStatics()
{
    // Tile coordinates are relative to the reference. (0, 0, z 2) is the world static at (10, 20,
    // z 5), since 3 + 2 = 5, and (2, 1, z 5) is (12, 21, z 8).
    TileGroup group;
    group.referenceX = 10;
    group.referenceY = 20;
    group.referenceZ = 3;
    group.add(staticTile(1300, 0, 0, 2));
    group.add(staticTile(1301, 2, 1, 5, 1150));
    return group;
}

}

class TestMimeMgr : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    // A statics group encodes under the single format qx/statics: version, reference "10:20:-3",
    // and the tile as id:x:y:z:hue:tag:kind with tag 1 and kind 1.
    void encodeWritesTheClipboardLayout()
    {
        MimeMgr mime(nullptr);
        TileGroup group;
        group.referenceX = 10;
        group.referenceY = 20;
        group.referenceZ = -3;
        group.add(staticTile(1300, 0, 0, 2));
        std::unique_ptr<QMimeData> data(mime.encode(TileKind::Static, group));
        QCOMPARE(data->formats(), QStringList{QStringLiteral("qx/statics")});
        QCOMPARE(data->data(QStringLiteral("qx/statics")),
                 str(QStringLiteral("1.0")) + str(QStringLiteral("10:20:-3"))
                     + str(QStringLiteral("1300:0:0:2:0:1:1")));

        // An empty terrain group still yields data, under qx/terrain. hasFormat matches only the
        // kind's own format and is false for null data.
        std::unique_ptr<QMimeData> terrain(mime.encode(TileKind::Terrain, TileGroup()));
        QCOMPARE(terrain->formats(), QStringList{QStringLiteral("qx/terrain")});
        QVERIFY(mime.hasFormat(TileKind::Terrain, terrain.get()));
        QVERIFY(!mime.hasFormat(TileKind::Static, terrain.get()));
        QVERIFY(!mime.hasFormat(TileKind::Static, nullptr));
    }

    // Decoding returns the reference through rx, ry and rz, and places each tile at its relative
    // cell key with its z and hue kept.
    void roundTripKeepsCellsAltitudesAndReference()
    {
        MimeMgr mime(nullptr);
        std::unique_ptr<QMimeData> data(mime.encode(TileKind::Static, twoStatics()));
        int rx = -1, ry = -1;
        qint16 rz = -1;
        const PasteBuffer buffer = mime.decode(TileKind::Static, data.get(), rx, ry, rz);
        QCOMPARE(rx, 10);
        QCOMPARE(ry, 20);
        QCOMPARE(rz, qint16(3));
        QCOMPARE(buffer.tileCount(), 2);
        QCOMPARE(buffer.at(TileGroup::key(0, 0)), QList<Tile>{staticTile(1300, 0, 0, 2)});
        QCOMPARE(buffer.at(TileGroup::key(2, 1)), QList<Tile>{staticTile(1301, 2, 1, 5, 1150)});
    }

    // Within a cell the tiles are ordered by z, so z 4 (id 6) comes before z 9 (id 5). The tag 0
    // tile (id 7) is dropped, leaving 2. keyX and keyY recover the negative coordinates -1 and -2
    // from the key.
    void decodeOrdersACellInDrawOrderAndDropsTagZero()
    {
        MimeMgr mime(nullptr);
        const QByteArray bytes = str(QStringLiteral("1.0")) + str(QStringLiteral("0:0:0"))
                                 + str(QStringLiteral("5:-1:-2:9:0:1:1")) + str(QStringLiteral("6:-1:-2:4:0:1:1"))
                                 + str(QStringLiteral("7:-1:-2:1:0:0:1"));
        int rx = 0, ry = 0;
        qint16 rz = 0;
        const PasteBuffer buffer = mime.decodeBytes(TileKind::Static, bytes, rx, ry, rz);
        const QList<Tile> cell = buffer.at(TileGroup::key(-1, -2));
        QCOMPARE(buffer.tileCount(), 2);
        QCOMPARE(cell.size(), 2);
        QCOMPARE(cell.at(0).id, quint16(6));
        QCOMPARE(cell.at(1).id, quint16(5));
        QCOMPARE(TileGroup::keyX(TileGroup::key(-1, -2)), -1);
        QCOMPARE(TileGroup::keyY(TileGroup::key(-1, -2)), -2);
    }

    // Each row must be refused as a whole with Malformed. The causes are a broken header, a
    // cut-off or null string, a bad byte count, a field count other than seven, a number out of
    // range for its field, a wrong kind, or text that is not plain ASCII integer text. A single
    // bad tile among good ones is enough.
    void malformedPayloadGivesEmptyBuffer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray head = str(QStringLiteral("1.0")) + str(QStringLiteral("1:2:3"));
        const QByteArray tile = str(QStringLiteral("1300:0:0:2:0:1:1"));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("version 1.1") << str(QStringLiteral("1.1")) + str(QStringLiteral("1:2:3")) + tile;
        // 0xFFFFFFFF in place of the version's count is a null string.
        QTest::newRow("null version") << count(0xFFFFFFFF) + str(QStringLiteral("1:2:3")) + tile;
        QTest::newRow("no reference") << str(QStringLiteral("1.0"));
        // Two bytes where a 4-byte count should start.
        QTest::newRow("count cut short") << head + tile + QByteArray(2, '\0');
        QTest::newRow("string cut short") << head + tile.left(tile.size() - 1);
        // A byte count of 3 cannot be UTF-16, which takes two bytes per unit.
        QTest::newRow("odd byte count") << head + count(3) + QByteArray(3, 'a');
        // A count near 2 GiB with only 16 bytes behind it.
        QTest::newRow("huge byte count") << head + count(0x7FFFFFF0) + QByteArray(16, 'a');
        // A 200-character string is already longer than any tile string may be.
        QTest::newRow("oversized string") << head + str(QString(200, QLatin1Char('1')));
        QTest::newRow("null tile") << head + count(0xFFFFFFFF);
        QTest::newRow("empty tile") << head + str(QString());
        QTest::newRow("reference two sections") << str(QStringLiteral("1.0")) + str(QStringLiteral("1:2")) + tile;
        QTest::newRow("reference not a number") << str(QStringLiteral("1.0")) + str(QStringLiteral("a:2:3")) + tile;
        // Reference z 200 is refused, although tile z reaches the 16-bit bounds in
        // numbersReadAsIntegerText.
        QTest::newRow("reference z 200") << str(QStringLiteral("1.0")) + str(QStringLiteral("1:2:200")) + tile;
        QTest::newRow("tile six sections") << head + str(QStringLiteral("1300:0:0:2:0:1"));
        QTest::newRow("tile eight sections") << head + str(QStringLiteral("1300:0:0:2:0:1:1:1"));
        QTest::newRow("tile not a number") << head + str(QStringLiteral("1300:x:0:2:0:1:1"));
        QTest::newRow("id 70000") << head + str(QStringLiteral("70000:0:0:2:0:1:1"));
        QTest::newRow("id negative") << head + str(QStringLiteral("-1:0:0:2:0:1:1"));
        QTest::newRow("x 40000") << head + str(QStringLiteral("1300:40000:0:2:0:1:1"));
        QTest::newRow("y -40000") << head + str(QStringLiteral("1300:0:-40000:2:0:1:1"));
        QTest::newRow("z 99999") << head + str(QStringLiteral("1300:0:0:99999:0:1:1"));
        QTest::newRow("hue 70000") << head + str(QStringLiteral("1300:0:0:2:70000:1:1"));
        // A last field of 0 marks terrain, which statics data must not contain, and 5 is refused
        // as well.
        QTest::newRow("terrain tile in statics data") << head + str(QStringLiteral("3:0:0:2:0:1:0"));
        QTest::newRow("kind 5") << head + str(QStringLiteral("3:0:0:2:0:1:5"));
        QTest::newRow("one bad tile among good ones") << head + tile + str(QStringLiteral("1:0:0:2:0:1:9")) + tile;
        QTest::newRow("empty section") << head + str(QStringLiteral("1300::0:2:0:1:1"));
        QTest::newRow("sign alone") << head + str(QStringLiteral("1300:-:0:2:0:1:1"));
        QTest::newRow("two signs") << head + str(QStringLiteral("1300:--1:0:2:0:1:1"));
        QTest::newRow("space inside a number") << head + str(QStringLiteral("13 00:0:0:2:0:1:1"));
        QTest::newRow("trailing colon") << head + str(QStringLiteral("1300:0:0:2:0:1:1:"));
        // Sixty nines, far beyond any integer type.
        QTest::newRow("digits beyond any bound")
            << head + str(QStringLiteral("1300:0:0:%1:0:1:1").arg(QString(60, u'9')));
        // A digit outside ASCII; only ASCII digits are read.
        QTest::newRow("arabic-indic digit") << head + str(QStringLiteral("1300:0:0:\u0662:0:1:1"));
        // White space around the version is not ignored, unlike the white space that numbers may
        // carry.
        QTest::newRow("version with a space") << str(QStringLiteral("1.0 ")) + str(QStringLiteral("1:2:3")) + tile;
    }

    // Numbers accept a leading + or -, leading zeros, white space around each field, and the full
    // 16-bit bounds. x and z are read back to check both sign and value.
    void numbersReadAsIntegerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("z");
        QTest::newRow("plain") << QStringLiteral("1300:-4:0:7:0:1:1") << -4 << 7;
        QTest::newRow("plus sign") << QStringLiteral("1300:+4:0:+7:0:1:1") << 4 << 7;
        QTest::newRow("white space around") << QStringLiteral(" 1300:\t-4 : 0:7 :0:1:1 ") << -4 << 7;
        QTest::newRow("leading zeros") << QStringLiteral("1300:0004:0:-0007:0:1:1") << 4 << -7;
        // id and hue reach 65535; x, y, z and tag reach -32768 and 32767.
        QTest::newRow("bounds") << QStringLiteral("65535:-32768:32767:-32768:65535:-32768:1") << -32768 << -32768;
    }

    void numbersReadAsIntegerText()
    {
        QFETCH(QString, text);
        QFETCH(int, x);
        QFETCH(int, z);
        MimeMgr mime(nullptr);
        int rx = 0, ry = 0;
        qint16 rz = 0;
        MimeMgr::Refusal refusal = MimeMgr::Refusal::Malformed;
        const PasteBuffer buffer = mime.decodeBytes(
            TileKind::Static, str(QStringLiteral("1.0")) + str(QStringLiteral(" -5 : +6:-7")) + str(text), rx, ry, rz,
            &refusal);
        QCOMPARE(refusal, MimeMgr::Refusal::None);
        QCOMPARE(QList<int>({rx, ry, int(rz)}), QList<int>({-5, 6, -7}));
        QCOMPARE(buffer.tileCount(), 1);
        const Tile t = buffer.cells().cbegin().value().first();
        QCOMPARE(t.x, x);
        QCOMPARE(int(t.z), z);
        // A decoded tile's sortZ starts equal to its z.
        QCOMPARE(int(t.sortZ), z);
    }

    // A refusal leaves rx, ry and rz at their preset 77, 78 and 79 and reports Malformed. decode
    // on QMimeData under qx/statics refuses the same bytes.
    void malformedPayloadGivesEmptyBuffer()
    {
        QFETCH(QByteArray, bytes);
        MimeMgr mime(nullptr);
        int rx = 77, ry = 78;
        qint16 rz = 79;
        MimeMgr::Refusal refusal = MimeMgr::Refusal::None;
        QVERIFY(mime.decodeBytes(TileKind::Static, bytes, rx, ry, rz, &refusal).isEmpty());
        QCOMPARE(refusal, MimeMgr::Refusal::Malformed);
        QCOMPARE(rx, 77);
        QCOMPARE(ry, 78);
        QCOMPARE(rz, qint16(79));

        QMimeData data;
        data.setData(QStringLiteral("qx/statics"), bytes);
        QVERIFY(mime.decode(TileKind::Static, &data, rx, ry, rz).isEmpty());
    }

    // The payload is refused with TooLarge before any parsing, since payloadsParsed stays 0.
    // Dropping the last tile brings it within the limit, and every other tile then decodes.
    void oversizedPayloadIsRefused()
    {
        // Each tile in a cell of its own, so only the size limit applies.
        auto tileAt = [](int i) { return str(QStringLiteral("1300:%1:%2:2:0:1:1").arg(i % 30000).arg(i / 30000)); };
        QByteArray bytes = str(QStringLiteral("1.0")) + str(QStringLiteral("0:0:0"));
        bytes.reserve(MimeMgr::MaxPayloadBytes + 64);
        int tiles = 0;
        qsizetype lastSize = 0;
        // Stops after the first append that passes the limit, so removing that last tile (lastSize
        // bytes) leaves a payload at or under it.
        while (bytes.size() <= MimeMgr::MaxPayloadBytes) {
            const QByteArray tile = tileAt(tiles++);
            lastSize = tile.size();
            bytes += tile;
        }
        MimeMgr mime(nullptr);
        int rx = 0, ry = 0;
        qint16 rz = 0;
        MimeMgr::Refusal refusal = MimeMgr::Refusal::None;
        QVERIFY(mime.decodeBytes(TileKind::Static, bytes, rx, ry, rz, &refusal).isEmpty());
        QCOMPARE(refusal, MimeMgr::Refusal::TooLarge);
        QCOMPARE(mime.payloadsParsed(), qint64(0));
        QCOMPARE(mime.decodeBytes(TileKind::Static, bytes.left(bytes.size() - lastSize), rx, ry, rz, &refusal)
                     .tileCount(),
                 tiles - 1);
        QCOMPARE(refusal, MimeMgr::Refusal::None);
    }

    void crowdedCellIsRefused()
    {
        const QByteArray head = str(QStringLiteral("1.0")) + str(QStringLiteral("0:0:0"));
        const QByteArray tile = str(QStringLiteral("1300:1:1:2:0:1:1"));
        MimeMgr mime(nullptr);
        int rx = 0, ry = 0;
        qint16 rz = 0;
        MimeMgr::Refusal refusal = MimeMgr::Refusal::Malformed;
        // A cell takes exactly MaxTilesPerCell live tiles. One more refuses the whole payload with
        // CrowdedCell.
        QCOMPARE(mime.decodeBytes(TileKind::Static, head + tile.repeated(MimeMgr::MaxTilesPerCell), rx, ry, rz,
                                  &refusal)
                     .tileCount(),
                 int(MimeMgr::MaxTilesPerCell));
        QCOMPARE(refusal, MimeMgr::Refusal::None);
        QVERIFY(mime.decodeBytes(TileKind::Static, head + tile.repeated(MimeMgr::MaxTilesPerCell + 1), rx, ry, rz,
                                 &refusal)
                    .isEmpty());
        QCOMPARE(refusal, MimeMgr::Refusal::CrowdedCell);
        // Tiles of tag 0 are left out, so they do not count.
        QCOMPARE(mime.decodeBytes(TileKind::Static,
                                  head + tile.repeated(MimeMgr::MaxTilesPerCell)
                                      + str(QStringLiteral("1300:1:1:2:0:0:1")),
                                  rx, ry, rz, &refusal)
                     .tileCount(),
                 int(MimeMgr::MaxTilesPerCell));
        QCOMPARE(refusal, MimeMgr::Refusal::None);
    }

    // Whatever encode gives decodes again; what decoding would refuse is not
    // encoded at all.
    void encodeRefusesWhatWouldNotPaste_data()
    {
        // Each row builds cells × (tilesPerCell + deletedPerCell) tiles. The deleted ones carry
        // tag 0 and do not count against the cell limit.
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("tilesPerCell");
        QTest::addColumn<int>("deletedPerCell");
        QTest::addColumn<MimeMgr::Refusal>("refusal");
        QTest::newRow("full cell") << 1 << int(MimeMgr::MaxTilesPerCell) << 0 << MimeMgr::Refusal::None;
        QTest::newRow("one tile too many") << 1 << int(MimeMgr::MaxTilesPerCell) + 1 << 0
                                           << MimeMgr::Refusal::CrowdedCell;
        QTest::newRow("crowded by deleted tiles") << 1 << int(MimeMgr::MaxTilesPerCell) << 5
                                                  << MimeMgr::Refusal::None;
        QTest::newRow("crowded cell among others") << 9 << int(MimeMgr::MaxTilesPerCell) + 1 << 0
                                                   << MimeMgr::Refusal::CrowdedCell;
        // About 40 bytes a tile.
        QTest::newRow("too large") << 1000 << 500 << 0 << MimeMgr::Refusal::TooLarge;
    }

    void encodeRefusesWhatWouldNotPaste()
    {
        QFETCH(int, cells);
        QFETCH(int, tilesPerCell);
        QFETCH(int, deletedPerCell);
        QFETCH(MimeMgr::Refusal, refusal);
        TileGroup group;
        group.referenceZ = 4;
        for (int c = 0; c < cells; ++c) {
            for (int i = 0; i < tilesPerCell + deletedPerCell; ++i) {
                // Lays cells out 100 to a row starting at x -50, cycles ids over seven values and
                // z over 0 to 119.
                Tile t = staticTile(1300 + i % 7, c % 100 - 50, c / 100, i % 120);
                // The first tilesPerCell tiles of a cell are live (tag 1); the rest are deleted
                // (tag 0).
                t.tag = i < tilesPerCell ? 1 : 0;
                group.add(t);
            }
        }
        MimeMgr mime(nullptr);
        MimeMgr::Refusal why = MimeMgr::Refusal::Malformed;
        std::unique_ptr<QMimeData> data(mime.encode(TileKind::Static, group, &why));
        QCOMPARE(why, refusal);
        // Data comes back exactly when there is no refusal.
        QCOMPARE(data == nullptr, refusal != MimeMgr::Refusal::None);
        QVERIFY(!MimeMgr::refusalText(MimeMgr::Refusal::CrowdedCell).isEmpty());
        if (!data)
            return;
        int rx = 0, ry = 0;
        qint16 rz = 0;
        // Only live tiles come back: cells × tilesPerCell.
        QCOMPARE(mime.decode(TileKind::Static, data.get(), rx, ry, rz, &why).tileCount(), cells * tilesPerCell);
        QCOMPARE(why, MimeMgr::Refusal::None);
        QCOMPARE(rz, qint16(4));
    }

    // The last payload is kept: the same bytes again (a drag entering the
    // view again) give the same result without being parsed again.
    void samePayloadIsParsedOnce()
    {
        MimeMgr mime(nullptr);
        std::unique_ptr<QMimeData> data(mime.encode(TileKind::Static, twoStatics()));
        int rx = 0, ry = 0;
        qint16 rz = 0;
        // payloadsParsed counts real parses. The second decode of the same data comes from the
        // kept result and still fills rx, ry and rz, which were reset to -1 before it.
        const PasteBuffer first = mime.decode(TileKind::Static, data.get(), rx, ry, rz);
        QCOMPARE(mime.payloadsParsed(), qint64(1));
        rx = ry = rz = -1;
        const PasteBuffer again = mime.decode(TileKind::Static, data.get(), rx, ry, rz);
        QCOMPARE(mime.payloadsParsed(), qint64(1));
        QCOMPARE(again.cells(), first.cells());
        QCOMPARE(QList<int>({rx, ry, int(rz)}), QList<int>({10, 20, 3}));

        // Equal bytes from another copy are the same payload.
        const QByteArray copy(data->data(QStringLiteral("qx/statics")).constData(),
                              data->data(QStringLiteral("qx/statics")).size());
        QCOMPARE(mime.decodeBytes(TileKind::Static, copy, rx, ry, rz).tileCount(), 2);
        QCOMPARE(mime.payloadsParsed(), qint64(1));

        // Another kind or other bytes are parsed, and a refusal is kept too.
        MimeMgr::Refusal refusal = MimeMgr::Refusal::None;
        // Statics bytes read as terrain are Malformed. That refusal is kept, so the repeat is not
        // parsed again.
        QVERIFY(mime.decodeBytes(TileKind::Terrain, copy, rx, ry, rz, &refusal).isEmpty());
        QCOMPARE(refusal, MimeMgr::Refusal::Malformed);
        QCOMPARE(mime.payloadsParsed(), qint64(2));
        QVERIFY(mime.decodeBytes(TileKind::Terrain, copy, rx, ry, rz, &refusal).isEmpty());
        QCOMPARE(refusal, MimeMgr::Refusal::Malformed);
        QCOMPARE(mime.payloadsParsed(), qint64(2));
        TileGroup moved = twoStatics();
        moved.referenceZ = 4;
        // encodeBytes gives the bare payload. The changed reference z makes the bytes differ,
        // which forces a third parse.
        QCOMPARE(mime.decodeBytes(TileKind::Static, MimeMgr::encodeBytes(moved), rx, ry, rz).tileCount(), 2);
        QCOMPARE(rz, qint16(4));
        QCOMPARE(mime.payloadsParsed(), qint64(3));
    }

    // Full-size payloads of every shape decode in time linear in their size.
    // The budget is far above what linear decoding needs even in the
    // sanitizer build, and far below what quadratic work on 16 MiB takes.
    void hostilePayloadIsBounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<MimeMgr::Refusal>("refusal");
        const auto text = staticText;
        int tiles = 0;
        // Cells of y 0 are left free for the crowded cell one case adds.
        const QByteArray cellEach
            = fullPayload([&](int i) { return text(1300, i % 30000 - 15000, i / 30000 + 1, 2, 1); }, tiles);
        QTest::newRow("a cell each") << cellEach << tiles << MimeMgr::Refusal::None;
        // One bad tile at the very end still refuses everything, so no tiles come back.
        QTest::newRow("bad last tile") << cellEach + str(QStringLiteral("1300:0:0:2:0:1:x")) << 0
                                       << MimeMgr::Refusal::Malformed;
        // MaxTilesPerCell + 1 tiles in cell (7, 0), which is free because every other cell has y
        // of at least 1.
        QTest::newRow("crowded last cell")
            << cellEach + str(QString::fromLatin1(text(1300, 7, 0, 2, 1))).repeated(MimeMgr::MaxTilesPerCell + 1)
            << 0 << MimeMgr::Refusal::CrowdedCell;
        // Each cell filled to the limit, every tile drawn before the ones
        // already there.
        QByteArray bytes = fullPayload(
            [&](int i) { return text(1300 + i % 9, (i / 1024) % 30000, i / 1024 / 30000, 100 - i % 1024 / 8, 1); },
            tiles);
        QTest::newRow("full cells in reverse draw order") << bytes << tiles << MimeMgr::Refusal::None;
        // Every tile has tag 0 in cell (1, 1). All are dropped, so the cell limit never applies,
        // and the result is empty with no refusal.
        bytes = fullPayload([&](int) { return text(1300, 1, 1, 2, 0); }, tiles);
        QTest::newRow("all deleted") << bytes << 0 << MimeMgr::Refusal::None;
        // Strings of the longest length allowed, mostly white space.
        const QByteArray pad(50, ' ');
        bytes = fullPayload([&](int i) { return pad + text(1300, i % 30000, i / 30000, 2, 1) + pad; }, tiles);
        QTest::newRow("longest strings") << bytes << tiles << MimeMgr::Refusal::None;
    }

    void hostilePayloadIsBounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, tiles);
        QFETCH(MimeMgr::Refusal, refusal);
        // The payload must lie within 1 MiB below the limit, so every row really is full-size.
        QVERIFY(bytes.size() > MimeMgr::MaxPayloadBytes - 1024 * 1024);
        QVERIFY(bytes.size() <= MimeMgr::MaxPayloadBytes);
        MimeMgr mime(nullptr);
        int rx = 0, ry = 0;
        qint16 rz = 0;
        MimeMgr::Refusal why = MimeMgr::Refusal::None;
        // Processor time, so that other work on the machine does not count.
        const std::clock_t start = std::clock();
        const PasteBuffer buffer = mime.decodeBytes(TileKind::Static, bytes, rx, ry, rz, &why);
        const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        QCOMPARE(why, refusal);
        QCOMPARE(buffer.tileCount(), tiles);
        QVERIFY2(seconds < 8, qPrintable(QStringLiteral("%1 s").arg(seconds)));
    }

    // Statics data requested as terrain decodes to nothing.
    void otherLayerTypeDecodesEmpty()
    {
        MimeMgr mime(nullptr);
        std::unique_ptr<QMimeData> data(mime.encode(TileKind::Static, twoStatics()));
        int rx = 0, ry = 0;
        qint16 rz = 0;
        QVERIFY(mime.decode(TileKind::Terrain, data.get(), rx, ry, rz).isEmpty());
    }

    void placementAltitude_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("fix");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        // Target ground: 10 under the pointer, 10 at the first tile's cell,
        // 14 at the second's; copied from ground 3.
        QTest::newRow("plain") << false << false << false << 12 << 15;
        QTest::newRow("shift") << true << false << false << 5 << 8;
        QTest::newRow("ctrl") << false << true << false << 10 << 14;
        QTest::newRow("fix height 40") << false << false << true << 40 << 40;
        QTest::newRow("fix height wins over ctrl and shift") << true << true << true << 40 << 40;
    }

    void placementAltitude()
    {
        QFETCH(bool, shift);
        QFETCH(bool, ctrl);
        QFETCH(bool, fix);
        QFETCH(int, first);
        QFETCH(int, second);
        Placement placement;
        placement.shift = shift;
        placement.ctrl = ctrl;
        placement.fixHeightOn = fix;
        placement.fixHeight = 40;
        placement.sourceHeight = 3;
        placement.destinationHeight = 10;
        const TileGroup group = twoStatics();
        // The second argument is the ground at the tile's target cell.
        QCOMPARE(int(placement.altitude(group.tiles.value(TileGroup::key(0, 0)).first(), 10)), first);
        QCOMPARE(int(placement.altitude(group.tiles.value(TileGroup::key(2, 1)).first(), 14)), second);
    }

    // While painting, Shift has no effect: 10 + 2 = 12, as in the plain case. paintKeepsHeight
    // puts the tile on the cell ground, 20.
    void placementWhilePainting()
    {
        Placement placement;
        placement.painting = true;
        placement.shift = true;
        placement.sourceHeight = 3;
        placement.destinationHeight = 10;
        const Tile t = staticTile(1, 0, 0, 2);
        QCOMPARE(int(placement.altitude(t, 20)), 12);
        placement.paintKeepsHeight = true;
        QCOMPARE(int(placement.altitude(t, 20)), 20);
    }

    void placementStopsAtTheAltitudeByte_data()
    {
        QTest::addColumn<int>("relative");
        QTest::addColumn<int>("ground");
        QTest::addColumn<int>("expected");
        // Results clamp to the signed byte range: 10 + 120 = 130 becomes 127, -10 - 130 = -140
        // becomes -128, and 10 + 117 = 127 stays.
        QTest::newRow("130 placed at 127") << 120 << 10 << 127;
        QTest::newRow("-140 placed at -128") << -130 << -10 << -128;
        QTest::newRow("127 kept") << 117 << 10 << 127;
    }

    void placementStopsAtTheAltitudeByte()
    {
        QFETCH(int, relative);
        QFETCH(int, ground);
        QFETCH(int, expected);
        Placement placement;
        placement.destinationHeight = ground;
        QCOMPARE(int(placement.altitude(staticTile(1, 0, 0, relative), ground)), expected);
        placement.fixHeightOn = true;
        // A fixed height of 200 or -200 clamps the same way.
        placement.fixHeight = expected > 0 ? 200 : -200;
        QCOMPARE(int(placement.altitude(staticTile(1, 0, 0, 0), ground)), expected > 0 ? 127 : -128);
    }
};

// No widgets are needed here, so the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestMimeMgr)
#include "tst_mimemgr.moc"
