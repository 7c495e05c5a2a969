/*
 * Checks that Hues reads a hues.mul written by HuesWriter and returns 32 colours per hue through
 * colors(). The file holds blocks of eight hues, each block a 4-byte header plus eight 88-byte
 * entries. count() reports whole blocks, so 12 written hues give 16. Hue 0 and negative hues give
 * a null pointer, while padding and out-of-range hues give 32 zero colours. The remaining tests
 * cover cut-off files, the one reused result buffer and a failed load after a good one.
 */
#include "data/hues.h"
#include "hueswriter.h"
#include "messagerecorder.h"
#include "testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

class TestHues : public QObject
{
    Q_OBJECT

public:
    // Runs before the test macro builds the application object.
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    QTemporaryDir m_dir;

    // Hue n has colour c = n * 100 + c for every c.
    static HuesWriter sample(int count)
    {
        HuesWriter writer;
        for (int n = 1; n <= count; ++n) {
            QVector<quint16> colors;
            for (int c = 0; c < 32; ++c)
                colors.append(quint16(n * 100 + c));
            writer.setHue(n, colors, QStringLiteral("hue %1").arg(n));
        }
        return writer;
    }

    static QVector<quint16> read(const quint16 *colors)
    {
        // Copies the 32 colours behind the pointer, or gives an empty vector for a null pointer.
        return colors ? QVector<quint16>(colors, colors + 32) : QVector<quint16>();
    }

    // n = 0 stands for the 32 zero colours that unused or unreadable hues give.
    static QVector<quint16> expected(int n)
    {
        QVector<quint16> colors;
        for (int c = 0; c < 32; ++c)
            colors.append(n ? quint16(n * 100 + c) : quint16(0));
        return colors;
    }

private slots:
    void lookups_data()
    {
        QTest::addColumn<int>("hue");
        QTest::addColumn<bool>("none");
        // A value of 0 means the hue is expected to read as 32 zeros.
        QTest::addColumn<int>("sameAs"); // 0 = 32 zero colours

        QTest::newRow("0 is no hue") << 0 << true << 0;
        QTest::newRow("negative is no hue") << -4 << true << 0;
        QTest::newRow("first") << 1 << false << 1;
        QTest::newRow("last of first block") << 8 << false << 8;
        QTest::newRow("first of second block") << 9 << false << 9;
        QTest::newRow("last") << 12 << false << 12;
        // Twelve hues fill one and a half blocks. The file therefore still holds entries 13 to 16,
        // and they read as zeros.
        QTest::newRow("padding entry of the last block") << 13 << false << 0;
        QTest::newRow("past the end") << 17 << false << 0;
        // Any hue past the table gives zeros rather than a null pointer, up to INT_MAX.
        QTest::newRow("far past the end") << INT_MAX << false << 0;
    }

    void lookups()
    {
        QFETCH(int, hue);
        QFETCH(bool, none);
        QFETCH(int, sameAs);
        const QString path = m_dir.filePath(QStringLiteral("hues.mul"));
        QVERIFY(sample(12).write(path));
        // 2 * (4 + 8 * 88) = 1416 bytes: two blocks, each with its 4-byte header and eight 88-byte
        // entries.
        QCOMPARE(QFileInfo(path).size(), 2 * (4 + 8 * 88));
        Hues hues;
        QVERIFY(hues.load(path));
        QVERIFY(hues.isLoaded());
        // The count covers whole blocks: 12 hues need two blocks, which gives 16.
        QCOMPARE(hues.count(), 16);
        const quint16 *colors = hues.colors(hue);
        // Only hue 0 and negative hues give a null pointer.
        QCOMPARE(colors == nullptr, none);
        if (!none)
            QCOMPARE(read(colors), expected(sameAs));
    }

    // colors() hands out one buffer that each call overwrites. A pointer is therefore only
    // meaningful until the next lookup.
    void resultTableIsReused()
    {
        const QString path = m_dir.filePath(QStringLiteral("reuse.mul"));
        QVERIFY(sample(3).write(path));
        Hues hues;
        QVERIFY(hues.load(path));
        const quint16 *first = hues.colors(1);
        const quint16 *second = hues.colors(2);
        QCOMPARE(first, second);
        // The earlier pointer now shows hue 2's colours, the result of the latest call.
        QCOMPARE(read(first), expected(2));
    }

    void truncatedFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstColorOfHue9");

        // Each row gives the bytes kept from a 16-hue file, the expected count and hue 9's first
        // colour.
        QTest::newRow("empty") << 0 << 0 << 0;
        // Four header bytes alone already count as a block of eight hues.
        QTest::newRow("header only") << 4 << 8 << 0;
        // 708 bytes is exactly one block (4 + 8 * 88), so hue 9 lies beyond it and reads as zeros.
        QTest::newRow("one block") << 708 << 8 << 0;
        // The second block's header plus 10 bytes of hue 9. Its colour 0 (900) survives, colour 31
        // reads 0 and the count reaches 16.
        QTest::newRow("second block cut in hue 9")
            << 708 + 4 + 10 << 16 << 900;
    }

    void truncatedFile()
    {
        QFETCH(int, size);
        QFETCH(int, count);
        QFETCH(int, firstColorOfHue9);
        const QString path = m_dir.filePath(QStringLiteral("short.mul"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The 16-hue file has two full blocks and is cut to the row's size.
        file.write(sample(16).bytes().left(size));
        file.close();

        Hues hues;
        // A cut or empty file still loads successfully.
        QVERIFY(hues.load(path));
        QCOMPARE(hues.count(), count);
        const QVector<quint16> hue9 = read(hues.colors(9));
        QCOMPARE(int(hue9.at(0)), firstColorOfHue9);
        QCOMPARE(int(hue9.at(31)), 0);
        // Hue 8 is the last entry of the first block and is intact whenever that whole block was
        // kept.
        if (size >= 708)
            QCOMPARE(read(hues.colors(8)), expected(8));
    }

    // A failed load after a good one has to drop the earlier table instead of keeping it.
    void failedLoad()
    {
        const QString good = m_dir.filePath(QStringLiteral("good.mul"));
        QVERIFY(sample(2).write(good));
        Hues hues;
        QVERIFY(hues.load(good));
        const QString missing = m_dir.filePath(QStringLiteral("nothing.mul"));
        MessageRecorder messages;
        QVERIFY(!hues.load(missing));
        QVERIFY(!hues.isLoaded());
        // Exactly one message, naming the path that could not be opened.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Unable to open ") + missing});
        // After the failure, a real hue number gives zeros rather than the old colours, and hue 0
        // is still null.
        QCOMPARE(read(hues.colors(1)), expected(0));
        QVERIFY(!hues.colors(0));
    }
};

QTEST_GUILESS_MAIN(TestHues)
#include "tst_hues.moc"
