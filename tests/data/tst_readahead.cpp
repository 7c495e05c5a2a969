/*
 * Checks ReadAhead, which serves reads from a window of the file. Each read of a row is compared
 * with readAt() on the same unbuffered file. The file holds 100000 patterned bytes and the window
 * is 4096 bytes. A second test rewrites the file while it stays open and checks that reset() makes
 * the next read show the new contents.
 */
#include "data/readahead.h"
#include "data/readat.h"

#include <QTemporaryDir>
#include <QtTest>

// Reads through the window must give exactly what single reads give, in any
// order and at the file's end, and the window must go with reset().
class TestReadAhead : public QObject
{
    Q_OBJECT

private:
    // The file size passed to every read, and the size the pattern fills.
    static constexpr qint64 FileBytes = 100000;
    // The "longer than the window" row reads 9000 and 5000 bytes, more than this size.
    static constexpr qint64 WindowBytes = 4096;

    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("data.bin")); }

    // Byte i is (i * 7 + seed) & 0xFF. Because 7 is odd the pattern only repeats every 256 bytes,
    // so a read from a wrong offset shows. For example, with seed 3 the file starts with bytes 3,
    // 10, 17.
    static QByteArray pattern(int seed)
    {
        QByteArray bytes(FileBytes, Qt::Uninitialized);
        for (qint64 i = 0; i < FileBytes; ++i)
            bytes[i] = char((i * 7 + seed) & 0xFF);
        return bytes;
    }

    // Truncates and rewrites the shared file, and succeeds only when all FileBytes were written.
    bool writeFile(int seed) const
    {
        QFile file(path());
        return file.open(QIODevice::WriteOnly) && file.write(pattern(seed)) == FileBytes;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Seed 3 is the contents every test expects; the reset test restores it when it ends.
        QVERIFY(writeFile(3));
    }

    void readsMatchSingleReads_data()
    {
        // Pairs of offset and length, read in this order.
        QTest::addColumn<QList<qint64>>("reads");
        // Consecutive 196-byte blocks, each starting where the previous one ended.
        QTest::newRow("forward walk of blocks") << QList<qint64>{0, 196, 196, 196, 392, 196, 588, 196, 784, 196};
        QTest::newRow("forward with gaps") << QList<qint64>{0, 100, 300, 50, 2000, 70, 4000, 500, 9000, 10};
        // Reads that go backwards and jump far ahead, then return inside an earlier range.
        QTest::newRow("back and scattered") << QList<qint64>{5000, 100, 5100, 100, 100, 30, 90000, 12, 5150, 10};
        QTest::newRow("longer than the window") << QList<qint64>{0, 10, 10, 9000, 9010, 5000};
        // The last two reads cross the file's end and start exactly at it, where ReadAhead must
        // give the same short or empty result as readAt.
        QTest::newRow("up to and past the end")
            << QList<qint64>{FileBytes - 300, 100, FileBytes - 200, 150, FileBytes - 50, 100, FileBytes, 10};
        // A zero length, a negative offset and a negative length.
        QTest::newRow("empty and negative") << QList<qint64>{0, 0, -5, 10, 10, -1, 20, 10};
    }

    void readsMatchSingleReads()
    {
        QFETCH(QList<qint64>, reads);
        QFile file(path());
        // Unbuffered, so both readers go to the file itself and not to a QFile buffer.
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ReadAhead ahead(WindowBytes);
        // Walks the list two values at a time; a trailing odd value would be ignored.
        for (qsizetype i = 0; i + 1 < reads.size(); i += 2) {
            const qint64 offset = reads.at(i);
            const qint64 length = reads.at(i + 1);
            QCOMPARE(ahead.read(file, FileBytes, offset, length), readAt(file, offset, length));
        }
    }

    void resetShowsTheFileAsItIsNow()
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ReadAhead ahead(WindowBytes);
        // These reads may leave a window over the start of the file. Without reset(), the read at
        // 200 could come from that window with the old bytes.
        ahead.read(file, FileBytes, 0, 100);
        ahead.read(file, FileBytes, 100, 100);
        // The file is rewritten with seed 11 while this handle stays open.
        QVERIFY(writeFile(11));
        ahead.reset();
        QCOMPARE(ahead.read(file, FileBytes, 200, 100), pattern(11).mid(200, 100));
        // Puts the seed 3 contents back for the tests that follow.
        QVERIFY(writeFile(3));
    }
};

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
