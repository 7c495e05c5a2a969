#include "data/tiledata.h"
#include "multi/multiindex.h"
#include "multiwriter.h"
#include "testenvironment.h"
#include "tiledatawriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(MultiWriter::Part)

namespace {
using Part = MultiWriter::Part;

QString describe(const TileGroup &group)
{
    QStringList cells;
    for (auto it = group.tiles.cbegin(); it != group.tiles.cend(); ++it) {
        QStringList tiles;
        for (const Tile &t : it.value())
            tiles.append(t.toText());
        cells.append(tiles.join(QLatin1Char(' ')));
    }
    cells.sort();
    return cells.join(QLatin1Char('|'));
}
}

class TestMultiIndex : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_idx = m_dir.filePath(QStringLiteral("multi.idx"));
        m_mul = m_dir.filePath(QStringLiteral("multi.mul"));
    }

    void numbersSkipGaps()
    {
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}});
        writer.setMulti(3, {Part{101, 1, 1, 0, 1}});
        writer.setMulti(5, {});
        QVERIFY(writer.write(m_idx, m_mul));
        // A multi whose lookup points somewhere is listed even without parts,
        // but has nothing to insert.
        QCOMPARE(MultiIndex::numbers(m_idx), (QList<int>{0, 3, 5}));
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 5));
        QVERIFY(MultiIndex::numbers(m_dir.filePath(QStringLiteral("none.idx"))).isEmpty());
    }

    void partialIndexRecordIgnored()
    {
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}});
        QVERIFY(writer.write(m_idx, m_mul));
        QFile index(m_idx);
        QVERIFY(index.open(QIODevice::Append));
        index.write(QByteArray(8, '\0'));
        index.close();
        QCOMPARE(MultiIndex::numbers(m_idx), QList<int>{0});
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 1));
    }

    void partsAndGroup()
    {
        TileDataWriter tiles;
        tiles.setItem(100, 0x41, 7, QStringLiteral("wall"));
        const QString tiledataPath = m_dir.filePath(QStringLiteral("tiledata.mul"));
        QVERIFY(tiles.write(tiledataPath));
        TileData tileData;
        QVERIFY(tileData.load(tiledataPath));

        MultiWriter writer;
        writer.setMulti(2, {Part{100, -1, -2, 5, 1}, Part{101, 3, 0, 0, 0}, Part{102, -1, -2, 6, 1},
                            Part{0x4000, 0, 0, 0, 1}});
        QVERIFY(writer.write(m_idx, m_mul));
        const std::optional<QList<MultiIndex::Part>> parts = MultiIndex::parts(m_idx, m_mul, 2);
        QVERIFY(parts);
        QCOMPARE(parts->size(), 4);
        QCOMPARE(parts->at(1).flags, 0);

        // Flags other than 1 only with all parts; ids beyond the statics never.
        const TileGroup shown = MultiIndex::group(*parts, false, &tileData);
        QCOMPARE(describe(shown), QStringLiteral("100:-1:-2:5:0:1:1 102:-1:-2:6:0:1:1"));
        const QList<Tile> cell = shown.tiles.value(TileGroup::key(-1, -2));
        QCOMPARE(cell.at(0).name, QStringLiteral("wall"));
        QCOMPARE(int(cell.at(0).height), 7);
        QCOMPARE(shown.tiles.keys(), QList<qint32>{qint32(0xFFFEFFFF)});
        QCOMPARE(describe(MultiIndex::group(*parts, true, &tileData)),
                 QStringLiteral("100:-1:-2:5:0:1:1 102:-1:-2:6:0:1:1|101:3:0:0:0:1:1"));
    }

    void malformedEntries_data()
    {
        QTest::addColumn<qint32>("lookup");
        QTest::addColumn<qint32>("length");
        QTest::newRow("no multi") << qint32(-1) << qint32(12);
        QTest::newRow("zero length") << qint32(0) << qint32(0);
        QTest::newRow("negative length") << qint32(0) << qint32(-12);
        QTest::newRow("negative lookup") << qint32(-12) << qint32(12);
        QTest::newRow("past the end") << qint32(12) << qint32(24);
        QTest::newRow("length past the end") << qint32(0) << qint32(0x7FFFFFF0);
        QTest::newRow("lookup past the end") << qint32(0x7FFFFFF0) << qint32(12);
    }

    void malformedEntries()
    {
        QFETCH(qint32, lookup);
        QFETCH(qint32, length);
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}, Part{101, 0, 0, 0, 1}});
        writer.setEntry(1, {lookup, length, 0});
        QVERIFY(writer.write(m_idx, m_mul));
        QVERIFY(MultiIndex::parts(m_idx, m_mul, 0));
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 1));
    }

    void partialRecordAtTheEndIsDropped()
    {
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}, Part{101, 1, 0, 0, 1}});
        writer.setEntry(1, {0, 23, 0});
        QVERIFY(writer.write(m_idx, m_mul));
        QCOMPARE(MultiIndex::parts(m_idx, m_mul, 1)->size(), 1);
    }

    void tooManyParts()
    {
        QList<Part> parts(MultiIndex::MaxParts + 1, Part{100, 0, 0, 0, 1});
        MultiWriter writer;
        writer.setMulti(0, parts);
        parts.removeLast();
        writer.setMulti(1, parts);
        QVERIFY(writer.write(m_idx, m_mul));
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 0));
        QCOMPARE(MultiIndex::parts(m_idx, m_mul, 1)->size(), MultiIndex::MaxParts);
    }

    void numbersOutOfRange()
    {
        MultiWriter writer;
        writer.setMulti(0, {Part{100, 0, 0, 0, 1}});
        QVERIFY(writer.write(m_idx, m_mul));
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, -1));
        QVERIFY(!MultiIndex::parts(m_idx, m_mul, 1));
        QVERIFY(!MultiIndex::parts(m_idx, m_dir.filePath(QStringLiteral("none.mul")), 0));
    }

private:
    QTemporaryDir m_dir;
    QString m_idx;
    QString m_mul;
};

QTEST_GUILESS_MAIN(TestMultiIndex)
#include "tst_multiindex.moc"
