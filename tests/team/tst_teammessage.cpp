/*
 * Tests TeamMessage::encode and decode. roundTrip encodes one message of each of several types and
 * compares the decoded fields. malformed feeds hand-built frames that decode must refuse with an
 * error, and everyTruncationRefused refuses every prefix of one valid Blocks frame. frame() and
 * blocksFrame() write raw bytes with QDataStream, so fields can hold values encode() would never
 * write. The fromClient flag tells decode which direction the frame came from.
 */
#include "facet/mapblock.h"
#include "team/teammessage.h"

#include <QDataStream>
#include <QtTest>

#include <zlib.h>

// Lets TeamMessage be a QTest data column.
Q_DECLARE_METATYPE(TeamMessage)

// The protocol's frames: every message type survives encoding, and the
// decoder refuses frames a broken or hostile peer could send.
class TestTeamMessage : public QObject
{
    Q_OBJECT

private:
    using Type = TeamMessage::Type;

    static EditStep sampleStep()
    {
        EditStep step;
        // A removal of a static and an insertion of terrain at z -3, in neighbouring cells.
        step.entries.append({false, TileKind::Static, 300, 17, 40, 5, 0x21, 1});
        step.entries.append({true, TileKind::Terrain, 4, 17, 41, -3, 0, 1});
        return step;
    }

    // A frame of the type followed by the fields written by write.
    template <typename Write>
    static QByteArray frame(Type type, Write write)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The type is the first byte; write continues on the same stream, so the fields use
        // QDataStream's default big-endian layout.
        out << quint8(type);
        write(out);
        return bytes;
    }

    static QByteArray blocksFrame(const QByteArray &raw, quint32 claimedSize)
    {
        // compressBound gives the largest possible output; the buffer is then cut to the size
        // compress reports.
        uLongf size = compressBound(uLong(raw.size()));
        QByteArray packed(qsizetype(size), '\0');
        compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
                 uLong(raw.size()));
        packed.resize(qsizetype(size));
        return frame(Type::Blocks, [&](QDataStream &out) {
            // Payload: the claimed inflated size, the packed length, then the zlib bytes, so a
            // test can make the claim disagree with the real data.
            out << claimedSize << quint32(packed.size());
            out.writeRawData(packed.constData(), int(packed.size()));
        });
    }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<TeamMessage>("message");
        TeamMessage m;
        m.type = Type::Hello;
        QTest::newRow("hello") << m;
        // Each row starts from a fresh message, so no field carries over from the row before.
        m = {};
        m.type = Type::Login;
        m.name = QStringLiteral("anna");
        // The non-ASCII letter checks that text beyond ASCII survives.
        m.password = QStringLiteral("pässword");
        m.clientKey = QByteArray(16, 'k');
        QTest::newRow("login") << m;
        m = {};
        m.type = Type::FetchBlocks;
        m.blockNumbers = {0, 7, 1023};
        QTest::newRow("fetch") << m;
        m = {};
        m.type = Type::SendStep;
        m.clientSeq = 9;
        m.step = sampleStep();
        QTest::newRow("step") << m;
        m = {};
        m.type = Type::Blocks;
        // Block 3 carries statics bytes and block 4 none, so both cases are covered.
        m.blocks = {{3, QByteArray(MapBlock::MapBytes, 'a'), QByteArray(14, 'b')},
                    {4, QByteArray(MapBlock::MapBytes, 'c'), QByteArray()}};
        QTest::newRow("blocks") << m;
        m = {};
        m.type = Type::OthersStep;
        // 2^40 needs more than 32 bits, so a narrower serverSeq would fail the comparison.
        m.serverSeq = 1ull << 40;
        m.name = QStringLiteral("bo");
        m.step = sampleStep();
        QTest::newRow("others step") << m;
        m = {};
        m.type = Type::UserList;
        // The -1 in bo's entry checks that a negative value survives.
        m.users = {{QStringLiteral("anna"), 2, 100, 200}, {QStringLiteral("bo"), -1, 0, 0}};
        QTest::newRow("users") << m;
        m = {};
        m.type = Type::FacetOpened;
        m.ok = true;
        m.facet = 2;
        m.blockWidth = 288;
        m.blockHeight = 200;
        QTest::newRow("facet opened") << m;
    }

    void roundTrip()
    {
        QFETCH(TeamMessage, message);
        QString error;
        // Each message is decoded for the direction that isClientType gives its own type.
        const std::optional<TeamMessage> back =
            TeamMessage::decode(message.encode(), TeamMessage::isClientType(message.type), &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->type, message.type);
        QCOMPARE(back->name, message.name);
        QCOMPARE(back->password, message.password);
        QCOMPARE(back->blockNumbers, message.blockNumbers);
        QCOMPARE(back->clientSeq, message.clientSeq);
        QCOMPARE(back->serverSeq, message.serverSeq);
        QVERIFY(back->step == message.step);
        QVERIFY(back->blocks == message.blocks);
        QVERIFY(back->users == message.users);
        QCOMPARE(back->blockWidth, message.blockWidth);
        // clientKey is compared only for Login, the only row that sets it.
        if (message.type == Type::Login)
            QCOMPARE(back->clientKey, message.clientKey);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("fromClient");

        TeamMessage step;
        step.type = Type::SendStep;
        step.step = sampleStep();
        const QByteArray good = step.encode();

        QTest::newRow("empty") << QByteArray() << true;
        // Byte 40 is not one of the type numbers decode accepts.
        QTest::newRow("unknown type") << QByteArray(1, char(40)) << true;
        QTest::newRow("server type from a client") << QByteArray("\x48\0\0", 3) << true;
        QTest::newRow("client type from the server") << good << false;
        // Dropping the last three bytes leaves the step's final field incomplete.
        QTest::newRow("truncated") << good.left(good.size() - 3) << true;
        QTest::newRow("bytes left over") << good + QByteArray(1, '\0') << true;
        // A Position body is three 32-bit values, as the negative cell row writes, so 40 bytes
        // exceed it.
        QTest::newRow("over its size limit") << QByteArray(1, char(Type::Position)) + QByteArray(40, '\0') << true;
        // A Hello body is a 32-bit magic and a 16-bit value; 1 is not the magic decode expects.
        QTest::newRow("wrong magic") << frame(Type::Hello, [](QDataStream &o) { o << quint32(1) << quint16(1); })
                                     << true;
        QTest::newRow("facet out of range") << frame(Type::OpenFacet, [](QDataStream &o) { o << qint32(6); }) << true;
        QTest::newRow("negative cell") << frame(Type::Position, [](QDataStream &o) {
            // Only the middle value is negative.
            o << qint32(0) << qint32(-1) << qint32(0);
        }) << true;
        QTest::newRow("no blocks asked") << frame(Type::FetchBlocks, [](QDataStream &o) { o << quint32(0); }) << true;
        QTest::newRow("more blocks than allowed") << frame(Type::FetchBlocks, [](QDataStream &o) {
            // The count is above MaxFetchBlocks, and no block numbers follow it.
            o << quint32(TeamMessage::MaxFetchBlocks + 1);
        }) << true;
        // Name and password are one length-prefixed byte each; the key has only 8 of the 16 bytes
        // the login row of roundTrip sends.
        QTest::newRow("login key short") << frame(Type::Login, [](QDataStream &o) {
            o << quint16(1);
            o.writeRawData("a", 1);
            o << quint16(1);
            o.writeRawData("b", 1);
            o.writeRawData("12345678", 8);
        }) << true;
        QTest::newRow("name longer than allowed") << frame(Type::Login, [](QDataStream &o) {
            // The password is empty and the key a full 16 bytes, so only the name's length is
            // wrong.
            const QByteArray name(TeamMessage::MaxNameBytes + 1, 'n');
            o << quint16(name.size());
            o.writeRawData(name.constData(), int(name.size()));
            o << quint16(0);
            o.writeRawData(QByteArray(16, 'k').constData(), 16);
        }) << true;
        // The 16-bit length claims 1000 bytes, but only 5 follow.
        QTest::newRow("text length past the end") << frame(Type::Notice, [](QDataStream &o) {
            o << quint16(1000);
            o.writeRawData("short", 5);
        }) << false;
        QTest::newRow("step count larger than its bytes") << frame(Type::SendStep, [](QDataStream &o) {
            // After a first 32-bit value come the step's byte length and its entry count: 21 bytes
            // hold the 4-byte count and one 17-byte entry, yet the count says 2.
            o << quint32(1) << quint32(4 + 17) << quint32(2);
            o.writeRawData(QByteArray(17, '\0').constData(), 17);
        }) << true;
        QTest::newRow("step without entries") << frame(Type::SendStep, [](QDataStream &o) {
            // A length of 4 holds only the count, which is 0.
            o << quint32(1) << quint32(4) << quint32(0);
        }) << true;
        QTest::newRow("entry flags unknown") << frame(Type::SendStep, [](QDataStream &o) {
            // One 17-byte entry: a flags byte, a 16-bit id, 32-bit x and y, then three 16-bit
            // fields; decode does not know flags 4.
            o << quint32(1) << quint32(4 + 17) << quint32(1) << quint8(4) << quint16(1) << qint32(0) << qint32(0)
              << qint16(0) << quint16(0) << qint16(1);
        }) << true;
        QTest::newRow("step length past the frame") << frame(Type::SendStep, [](QDataStream &o) {
            // 0x7FFFFFFF claims far more step bytes than the frame holds.
            o << quint32(1) << quint32(0x7FFFFFFF) << quint32(1);
        }) << true;
        QTest::newRow("blocks not zlib") << frame(Type::Blocks, [](QDataStream &o) {
            // Claims 8 inflated bytes from 4 bytes that are not a zlib stream.
            o << quint32(8) << quint32(4);
            o.writeRawData("junk", 4);
        }) << false;
        // Inflated Blocks payload: a block count, then for each block its number,
        // MapBlock::MapBytes of map data and a length-prefixed statics run; here the run is 5
        // bytes, not whole records.
        QByteArray oneBlock;
        {
            QDataStream out(&oneBlock, QIODevice::WriteOnly);
            out << quint32(1) << qint32(5);
            out.writeRawData(QByteArray(MapBlock::MapBytes, '\0').constData(), MapBlock::MapBytes);
            out << quint32(5);
            out.writeRawData("12345", 5);
        }
        QTest::newRow("statics not whole records") << blocksFrame(oneBlock, quint32(oneBlock.size())) << false;
        // The same payload, but the claimed size is one byte more than it inflates to.
        QTest::newRow("inflated size not as claimed") << blocksFrame(oneBlock, quint32(oneBlock.size() + 1))
                                                      << false;
        // The claim alone is above MaxBlockPayload.
        QTest::newRow("inflated size over the limit")
            << blocksFrame(oneBlock, quint32(TeamMessage::MaxBlockPayload + 1)) << false;
        QByteArray shortBlock;
        {
            // The block ends after 2 of its map bytes.
            QDataStream out(&shortBlock, QIODevice::WriteOnly);
            out << quint32(1) << qint32(5);
            out.writeRawData("xx", 2);
        }
        QTest::newRow("block cut short") << blocksFrame(shortBlock, quint32(shortBlock.size())) << false;
        QTest::newRow("login result role unknown") << frame(Type::LoginResult, [](QDataStream &o) {
            // The 9 is the role value decode does not know.
            o << quint8(1) << quint8(9) << quint16(0);
        }) << false;
        QTest::newRow("facet opened without size") << frame(Type::FacetOpened, [](QDataStream &o) {
            // The zeros stand where the facet's block size would be.
            o << quint8(1) << qint32(0) << qint32(0) << qint32(0) << quint16(0);
        }) << false;
    }

    void malformed()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, fromClient);
        QString error;
        // A refusal must also fill in error.
        QVERIFY(!TeamMessage::decode(frame, fromClient, &error));
        QVERIFY(!error.isEmpty());
    }

    // Every prefix of a valid frame is refused, and none makes the decoder
    // read past it (the sanitizer run checks the latter).
    void everyTruncationRefused()
    {
        TeamMessage m;
        m.type = Type::Blocks;
        m.blocks = {{3, QByteArray(MapBlock::MapBytes, 'a'), QByteArray(21, 'b')}};
        const QByteArray frame = m.encode();
        // n runs from 0 to size - 1, so the empty frame and every strict prefix are tried, each
        // decoded as a frame from the server, the side that sends Blocks.
        for (qsizetype n = 0; n < frame.size(); ++n)
            QVERIFY2(!TeamMessage::decode(frame.left(n), false, nullptr), qPrintable(QString::number(n)));
    }
};

QTEST_GUILESS_MAIN(TestTeamMessage)
#include "tst_teammessage.moc"
