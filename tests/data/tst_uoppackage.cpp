/*
 * Tests the UOP package reader and writer. Packages come from two sources: UopPackageWriter output
 * captured in memory, and handPackage, which lays the same content out in an unusual order with
 * little-endian fields patched in place. Both are saved to files in a temporary directory and
 * opened with UopPackage, which must answer every query about them alike. The hostile rows start
 * from a good hand-laid package and patch single fields at the positions it recorded. They then
 * count, through WarningCounter, the warnings that open and read print.
 */
#include "data/uoppackage.h"
#include "data/uoppackagewriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {

// Compresses data into a zlib stream with compress. The buffer starts at compressBound's
// worst-case size and is cut to the length that compress writes back through length.
QByteArray deflated(const QByteArray &data)
{
    uLongf length = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(length), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &length,
             reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()));
    out.resize(qsizetype(length));
    return out;
}

template<typename T>
void append(QByteArray &bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian<T>(value, raw);
    bytes.append(raw, sizeof(T));
}

// Overwrites sizeof(T) bytes at position at in little-endian order without growing bytes, so at +
// sizeof(T) must lie within the array. The hand-laid package is zero-filled first and then patched
// field by field.
template<typename T>
void patch(QByteArray &bytes, qsizetype at, T value)
{
    qToLittleEndian<T>(value, bytes.data() + at);
}

// One package entry. name is hashed with UopPackage::hashName to find the entry, data holds the
// bytes a read must return, and compress makes the stored copy a zlib stream instead of the raw
// bytes.
struct Content {
    QByteArray name;
    QByteArray data;
    bool compress = false;
};

// Entries of different sizes, one of them empty and two compressed.
QList<Content> sampleContent()
{
    QList<Content> content;
    // Seven entries of k * 300 bytes each, so entry 0 holds nothing and entry 6 holds 1800 bytes.
    // Names are padded to eight digits, such as "00000003".
    for (int k = 0; k < 7; ++k) {
        Content c;
        c.name = QByteArray("build/map0legacymul/") + QByteArray::number(k).rightJustified(8, '0')
                 + ".dat";
        // The pattern (i * 7 + k) % 251 differs between entries and positions, so a read from the
        // wrong offset or the wrong entry shows as a mismatch.
        for (int i = 0; i < k * 300; ++i)
            c.data.append(char((i * 7 + k) % 251));
        c.compress = k == 2 || k == 5;
        content.append(c);
    }
    return content;
}

// A package laid out unlike the writer's: the data first, each entry behind a
// few header bytes and in reverse order, then tables of three slots with
// unused slots between used ones, the last table first in the file. Checksums
// are left zero, as some tools write them. The positions of the table and
// entry fields are recorded so tests can damage them.
struct HandPackage {
    QByteArray bytes;
    QList<qsizetype> entryAt;   // the table slot of content[i]
    QList<qsizetype> tableAt;   // in chain order
    // The slot's offset field points at the entry's extra header bytes, not at its data. Callers
    // add the header length, as the bad zlib stream row does with + 5.
    qsizetype dataAt(int i) const { return qsizetype(qFromLittleEndian<qint64>(bytes.constData() + entryAt[i])); }
};

// Header fields at bytes 0, 4, 8, 12, 20 and 24 hold the magic, version 4, the signature, the
// first table's position, table capacity 3 and the entry count. Each slot holds the data offset
// (64 bits), header length, stored length, unpacked length, the name hash (64 bits at 20) and the
// compression flag (16 bits at 32). The checksum at 28 stays zero. With seven entries the tables
// are {0, 1}, {2, 3}, {4, 5} and {6}.
HandPackage handPackage(const QList<Content> &content)
{
    constexpr int ExtraHeader = 5;
    HandPackage p;
    p.bytes.fill('\0', 0x40); // header, padded
    patch<qint32>(p.bytes, 0, UopPackage::Magic);
    patch<qint32>(p.bytes, 4, 4);
    patch<quint32>(p.bytes, 8, UopPackage::Signature);
    patch<qint32>(p.bytes, 20, 3);
    patch<qint32>(p.bytes, 24, qint32(content.size()));

    QList<qint64> offsets(content.size());
    QList<QByteArray> stored(content.size());
    // Walks the content backwards, so entry 6 starts right after the 0x40-byte header and entry 0
    // is written last. offsets records where each entry's extra header begins.
    for (qsizetype i = content.size() - 1; i >= 0; --i) {
        stored[i] = content[i].compress ? deflated(content[i].data) : content[i].data;
        offsets[i] = p.bytes.size();
        p.bytes.append(QByteArray(ExtraHeader, 'H'));
        p.bytes.append(stored[i]);
    }

    // Two entries per table of three slots: slot 1 stays unused.
    QList<QList<int>> tables;
    for (int i = 0; i < content.size(); i += 2)
        tables.append(i + 1 < content.size() ? QList<int>{i, i + 1} : QList<int>{i});
    const qsizetype tableBytes = UopPackage::TableHeaderBytes + 3 * UopPackage::EntryBytes;
    const qsizetype tablesStart = p.bytes.size();
    p.entryAt.resize(content.size());
    // Table t sits at position (tables.size() - 1 - t): the chain runs backwards.
    p.bytes.append(QByteArray(tableBytes * tables.size(), '\0'));
    for (qsizetype t = 0; t < tables.size(); ++t) {
        // With four tables, table 0 lands at tablesStart + 3 * tableBytes and table 3 at
        // tablesStart, so following the chain moves backwards through the file.
        const qsizetype at = tablesStart + (tables.size() - 1 - t) * tableBytes;
        p.tableAt.append(at);
        // The slot count says 3 even for the last table, which fills only one slot. The reads
        // expect the all-zero slots not to count as entries, since hashes() must list exactly
        // seven.
        patch<qint32>(p.bytes, at, 3);
        // The next field points at table t + 1, which lies one table earlier in the file. The last
        // table gets 0, which ends the chain.
        const qint64 next = t + 1 < tables.size() ? tablesStart + (tables.size() - 2 - t) * tableBytes : 0;
        patch<qint64>(p.bytes, at + 4, next);
        const QList<int> &members = tables[t];
        for (qsizetype m = 0; m < members.size(); ++m) {
            const int i = members[m];
            // The first member goes in slot 0 and the second in slot 2, leaving slot 1 zero
            // between them.
            const qsizetype slot = at + UopPackage::TableHeaderBytes + (m == 0 ? 0 : 2) * UopPackage::EntryBytes;
            p.entryAt[i] = slot;
            patch<qint64>(p.bytes, slot, offsets[i]);
            patch<qint32>(p.bytes, slot + 8, ExtraHeader);
            patch<qint32>(p.bytes, slot + 12, qint32(stored[i].size()));
            patch<qint32>(p.bytes, slot + 16, qint32(content[i].data.size()));
            patch<quint64>(p.bytes, slot + 20, UopPackage::hashName(content[i].name));
            patch<quint16>(p.bytes, slot + 32, content[i].compress ? 1 : 0);
        }
    }
    // The header's first-table field points at tableAt.first(), which sits last in the file.
    patch<qint64>(p.bytes, 12, p.tableAt.first());
    return p;
}

// Counts the warnings the code under test prints, and keeps them off the log.
class WarningCounter
{
public:
    // Resets the shared count and installs handler, keeping the previous handler to put back on
    // destruction. The count is static, so a second live counter would reset and share it; the
    // tests keep one alive at a time.
    WarningCounter()
    {
        s_count = 0;
        m_previous = qInstallMessageHandler(handler);
    }
    ~WarningCounter() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }

private:
    // Every message type reaches this handler and none is passed on, so debug and info output also
    // stays off the log. Only warnings are counted.
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &)
    {
        if (type == QtWarningMsg)
            ++s_count;
    }
    static inline int s_count = 0;
    QtMessageHandler m_previous = nullptr;
};

}

class TestUopPackage : public QObject
{
    Q_OBJECT

private:
    // Holds every file that store writes and is removed with the test object. m_files numbers the
    // files p1.uop, p2.uop and so on, so no test overwrites another's file.
    QTemporaryDir m_dir;
    int m_files = 0;

    // Returns an empty path when the file cannot be written in full, so the later open fails
    // instead of reading a truncated package.
    QString store(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("p%1.uop").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // Writes the package into a QBuffer in memory. An empty array stands for a failed write.
    static QByteArray written(const QList<Content> &content)
    {
        UopPackageWriter writer;
        for (const Content &c : content)
            writer.addEntry(c.name, c.data, c.compress);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!writer.write(buffer))
            return QByteArray();
        return buffer.data();
    }

private slots:
    void hashKnownAnswer_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("lower case") << QByteArray("build/map0legacymul/00000000.dat");
        QTest::newRow("mixed case") << QByteArray("Build/Map0LegacyMUL/00000000.DAT");
    }

    void hashKnownAnswer()
    {
        QFETCH(QByteArray, name);
        // Both rows must give this one known value. The rows differ only in letter case, so the
        // hash treats upper and lower case alike.
        QCOMPARE(UopPackage::hashName(name), Q_UINT64_C(0xDBB7AFA433A3764B));
    }

    void hashCoversEveryTailLength()
    {
        // Names of every length up to three rounds hash apart from each other.
        QSet<quint64> seen;
        QByteArray name;
        // Each pass hashes the current name before lengthening it. Lengths 0 through 37 are
        // hashed, the empty name included, giving 38 values that must all differ.
        for (int length = 0; length <= 37; ++length) {
            seen.insert(UopPackage::hashName(name));
            name.append(char('a' + length % 26));
        }
        QCOMPARE(seen.size(), 38);
    }

    void writtenAndHandLaidPackagesReadTheSame()
    {
        const QList<Content> content = sampleContent();
        const QString byWriter = store(written(content));
        const QString byHand = store(handPackage(content).bytes);
        // Both files must give the same answers, though only the hand-laid one has zero checksums,
        // tables out of order and unused slots.
        for (const QString &path : {byWriter, byHand}) {
            UopPackage package;
            QString error;
            QVERIFY2(package.open(path, &error), qPrintable(error));
            QVERIFY(package.isOpen());
            QCOMPARE(package.path(), path);
            QCOMPARE(package.hashes().size(), content.size());
            for (const Content &c : content) {
                const quint64 hash = UopPackage::hashName(c.name);
                QVERIFY(package.contains(hash));
                QCOMPARE(package.unpackedLength(hash), c.data.size());
                QByteArray data;
                QVERIFY(package.read(hash, data));
                QCOMPARE(data, c.data);
                // Entries of 300 bytes or more (every one but entry 0) also read a 96-byte range
                // at offset 100. They must refuse a range ending one byte past the end, and a
                // negative start.
                if (c.data.size() >= 200) {
                    QVERIFY(package.readRange(hash, 100, 96, data));
                    QCOMPARE(data, c.data.mid(100, 96));
                    QVERIFY(!package.readRange(hash, c.data.size() - 10, 11, data));
                    QVERIFY(!package.readRange(hash, -1, 5, data));
                }
            }
            const quint64 absent = UopPackage::hashName("build/map0legacymul/00000099.dat");
            QVERIFY(!package.contains(absent));
            QCOMPARE(package.unpackedLength(absent), -1);
            // A failed read leaves data empty rather than holding what it held before.
            QByteArray data("stale");
            QVERIFY(!package.read(absent, data));
            QVERIFY(data.isEmpty());
        }
    }

    void writerLayout()
    {
        // 250 entries need three tables of 100 slots; header and checksums as written.
        QList<Content> content;
        // Names e0 to e249, with 0 to 8 bytes of data each and every third entry compressed.
        for (int k = 0; k < 250; ++k)
            content.append({QByteArray("e") + QByteArray::number(k), QByteArray(k % 9, char(k)), k % 3 == 0});
        const QByteArray bytes = written(content);
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData()), UopPackage::Magic);
        // The writer stamps version 5, where the hand-laid package has 4.
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 4), 5);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 8), UopPackage::Signature);
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 20), UopPackageWriter::TableCapacity);
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 24), 250);

        int tables = 0;
        qint64 at = qFromLittleEndian<qint64>(bytes.constData() + 12);
        // Follows the chain from the header's first-table position until a next field of 0. For
        // each slot, the data starts at the stored offset plus the header length.
        while (at != 0) {
            ++tables;
            const qint32 count = qFromLittleEndian<qint32>(bytes.constData() + at);
            for (int i = 0; i < count; ++i) {
                const char *e = bytes.constData() + at + UopPackage::TableHeaderBytes + i * UopPackage::EntryBytes;
                const qint64 offset = qFromLittleEndian<qint64>(e) + qFromLittleEndian<qint32>(e + 8);
                const qint32 stored = qFromLittleEndian<qint32>(e + 12);
                // The expected checksum is Adler-32 over the stored bytes, compressed or not,
                // starting from adler32's initial value.
                const quint32 expected = quint32(adler32(adler32(0, nullptr, 0),
                                                         reinterpret_cast<const Bytef *>(bytes.constData() + offset),
                                                         uInt(stored)));
                QCOMPARE(qFromLittleEndian<quint32>(e + 28), expected);
            }
            at = qFromLittleEndian<qint64>(bytes.constData() + at + 4);
        }
        QCOMPARE(tables, 3);

        UopPackage package;
        QVERIFY(package.open(store(bytes)));
        for (const Content &c : content) {
            QByteArray data;
            QVERIFY(package.read(UopPackage::hashName(c.name), data));
            QCOMPARE(data, c.data);
        }
    }

    void refusedHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = written(sampleContent());
        QByteArray badMagic = good;
        patch<qint32>(badMagic, 0, 0x12345678);
        QByteArray newerVersion = good;
        // Version 6 is newer than the 5 the writer stamps.
        patch<qint32>(newerVersion, 4, 6);
        QTest::newRow("bad magic") << badMagic;
        QTest::newRow("newer version") << newerVersion;
        // Twenty bytes end before the table capacity and entry count fields at 20 and 24.
        QTest::newRow("too short") << good.left(20);
        QTest::newRow("empty") << QByteArray();
    }

    void refusedHeaders()
    {
        QFETCH(QByteArray, bytes);
        UopPackage package;
        QString error;
        QVERIFY(!package.open(store(bytes), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!package.isOpen());
        QString missingError;
        // Reuses the same object after a failed open; a path that does not exist must also fail
        // with a message.
        QVERIFY(!package.open(m_dir.filePath(QStringLiteral("absent.uop")), &missingError));
        QVERIFY(!missingError.isEmpty());
    }

    // Damage to one table or entry of the hand-laid package. The damaged
    // entries read as missing with exactly one warning each, the others still
    // read, and nothing allocates more than the file holds.
    void hostilePackages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<int>("openWarnings");

        const QList<Content> content = sampleContent();
        const HandPackage good = handPackage(content);
        const QList<int> all{0, 1, 2, 3, 4, 5, 6};
        // Each row copies the good package, applies one change and keeps only the bytes. The
        // changes never move data, so the recorded positions stay valid in the copy.
        auto damaged = [&](auto change) {
            HandPackage p = good;
            change(p);
            return p.bytes;
        };

        // Damage to the first-table field loses the whole chain: all seven entries are missing,
        // with one warning at open.
        QTest::newRow("first table beyond the file")
            << damaged([](HandPackage &p) { patch<qint64>(p.bytes, 12, p.bytes.size() + 100); }) << all << 1;
        QTest::newRow("first table inside the header")
            << damaged([](HandPackage &p) { patch<qint64>(p.bytes, 12, 4); }) << all << 1;
        // Table 1's next field points back at itself. Tables 0 and 1 still read, giving entries 0
        // to 3, and the loop is cut with one warning, losing entries 4 to 6.
        QTest::newRow("table loops to itself")
            << damaged([](HandPackage &p) { patch<qint64>(p.bytes, p.tableAt[1] + 4, p.tableAt[1]); })
            << QList<int>{4, 5, 6} << 1;
        // Table 2 leads back to table 0, so tables 0, 1 and 2 read and only table 3, holding entry
        // 6, is lost.
        QTest::newRow("table loops to the first")
            << damaged([](HandPackage &p) { patch<qint64>(p.bytes, p.tableAt[2] + 4, p.tableAt[0]); })
            << QList<int>{6} << 1;
        QTest::newRow("table claims a huge entry count")
            << damaged([](HandPackage &p) { patch<qint32>(p.bytes, p.tableAt[0], 0x7FFFFFFF); }) << all << 1;
        // A bad count in table 1 keeps table 0's entries 0 and 1 and loses table 1 and every table
        // after it.
        QTest::newRow("table claims a negative entry count")
            << damaged([](HandPackage &p) { patch<qint32>(p.bytes, p.tableAt[1], -3); })
            << QList<int>{2, 3, 4, 5, 6} << 1;
        QTest::newRow("next table beyond the file")
            << damaged([](HandPackage &p) { patch<qint64>(p.bytes, p.tableAt[0] + 4, Q_INT64_C(0x7FFFFFFFFFFF)); })
            << QList<int>{2, 3, 4, 5, 6} << 1;
        // The remaining rows damage one entry. Open prints no warning, and reading that entry
        // fails with one warning if the package still lists it.
        QTest::newRow("data offset beyond the file")
            << damaged([](HandPackage &p) { patch<qint64>(p.bytes, p.entryAt[3], p.bytes.size() + 1); })
            << QList<int>{3} << 0;
        QTest::newRow("negative data offset")
            << damaged([](HandPackage &p) { patch<qint64>(p.bytes, p.entryAt[3], -64); }) << QList<int>{3} << 0;
        QTest::newRow("huge header length")
            << damaged([](HandPackage &p) { patch<qint32>(p.bytes, p.entryAt[3] + 8, 0x7FFFFFF0); })
            << QList<int>{3} << 0;
        QTest::newRow("huge stored length")
            << damaged([](HandPackage &p) {
                   patch<qint32>(p.bytes, p.entryAt[3] + 12, 0x7FFFFFF0);
                   patch<qint32>(p.bytes, p.entryAt[3] + 16, 0x7FFFFFF0);
               })
            << QList<int>{3} << 0;
        QTest::newRow("huge unpacked length of a compressed entry")
            << damaged([](HandPackage &p) { patch<qint32>(p.bytes, p.entryAt[2] + 16, 0x7FFFFFF0); })
            << QList<int>{2} << 0;
        // Entry 3 is stored uncompressed with 900 bytes, so an unpacked length of 899 no longer
        // matches its stored length.
        QTest::newRow("stored and unpacked lengths differ uncompressed")
            << damaged([](HandPackage &p) { patch<qint32>(p.bytes, p.entryAt[3] + 16, 899); })
            << QList<int>{3} << 0;
        // Entry 5 inflates to 1500 bytes. An unpacked length one above or one below must fail the
        // read.
        QTest::newRow("unpacked length larger than the stream inflates to")
            << damaged([](HandPackage &p) { patch<qint32>(p.bytes, p.entryAt[5] + 16, 1501); })
            << QList<int>{5} << 0;
        QTest::newRow("unpacked length smaller than the stream inflates to")
            << damaged([](HandPackage &p) { patch<qint32>(p.bytes, p.entryAt[5] + 16, 1499); })
            << QList<int>{5} << 0;
        QTest::newRow("bad zlib stream")
            << damaged([](HandPackage &p) {
                   // Skips the five extra header bytes. The loop then keeps the stream's first two
                   // bytes and sets the next ten to 0xFF.
                   const qsizetype data = p.dataAt(5) + 5;
                   for (int i = 2; i < 12; ++i)
                       p.bytes[data + i] = char(0xFF);
               })
            << QList<int>{5} << 0;
        // Flag value 3 is neither of the values 0 and 1 that the hand-laid package writes.
        QTest::newRow("unknown compression")
            << damaged([](HandPackage &p) { patch<quint16>(p.bytes, p.entryAt[3] + 32, 3); })
            << QList<int>{3} << 0;
    }

    void hostilePackages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, missing);
        QFETCH(int, openWarnings);
        const QList<Content> content = sampleContent();
        const QString path = store(bytes);

        UopPackage package;
        {
            // Open must succeed despite the damage and print exactly openWarnings warnings.
            WarningCounter warnings;
            QString error;
            QVERIFY2(package.open(path, &error), qPrintable(error));
            QCOMPARE(warnings.count(), openWarnings);
        }
        for (int i = 0; i < content.size(); ++i) {
            const quint64 hash = UopPackage::hashName(content[i].name);
            QByteArray data;
            // A fresh counter for each entry, so each read's warnings are counted alone.
            WarningCounter warnings;
            const bool read = package.read(hash, data);
            if (missing.contains(i)) {
                QVERIFY2(!read, qPrintable(QString::number(i)));
                QVERIFY(data.isEmpty());
                // An entry dropped at open reads without a warning; one still listed warns once on
                // its failed read.
                QCOMPARE(package.contains(hash) ? 1 : 0, warnings.count());
                // readRange must refuse the missing entry too.
                QVERIFY(!package.readRange(hash, 0, 1, data));
            } else {
                QVERIFY2(read, qPrintable(QString::number(i)));
                QCOMPARE(data, content[i].data);
                QCOMPARE(warnings.count(), 0);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestUopPackage)
#include "tst_uoppackage.moc"
