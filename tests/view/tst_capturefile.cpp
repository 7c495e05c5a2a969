/*
 * Tests the static helpers CaptureFile uses to save a capture, called directly with no window. One
 * helper builds a file-dialog filter string from format names and another reads the format back
 * out of a chosen filter. A third adds the format's extension to the chosen path, and a fourth
 * picks the format name handed to the image writer.
 */
#include "testenvironment.h"
#include "view/capturefile.h"

#include <QtTest>

class TestCaptureFile : public QObject
{
    Q_OBJECT

public:
    // initMain runs before the test's application object exists, so settings are isolated before
    // any code can read them.
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void filterTextListsEveryFormat()
    {
        // Each name becomes "name(*.name)", and the entries are joined by ";;", the separator Qt
        // file dialogs use between filters. An empty list gives a null string.
        QCOMPARE(CaptureFile::filterText({"bmp", "png", "jpg"}),
                 QStringLiteral("bmp(*.bmp);;png(*.png);;jpg(*.jpg)"));
        QCOMPARE(CaptureFile::filterText({"png"}), QStringLiteral("png(*.png)"));
        QCOMPARE(CaptureFile::filterText({}), QString());
    }

    void formatOfTheChosenFilter()
    {
        // The format is the name ahead of the parenthesised pattern, the reverse of what
        // filterText builds.
        QCOMPARE(CaptureFile::format(QStringLiteral("png(*.png)")), QStringLiteral("png"));
        QCOMPARE(CaptureFile::format(QStringLiteral("jpeg(*.jpeg)")), QStringLiteral("jpeg"));
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("saved");

        // The rows pin down when the extension is added: only when the chosen path does not
        // already end in the format's letters, compared case-sensitively.
        QTest::newRow("no extension") << "/tmp/shot" << "png" << "/tmp/shot.png";
        QTest::newRow("same extension") << "/tmp/shot.png" << "png" << "/tmp/shot.png";
        // The comparison is case-sensitive: upper-case PNG gets the extension once more.
        QTest::newRow("extension in other case") << "/tmp/shot.PNG" << "png" << "/tmp/shot.PNG.png";
        QTest::newRow("other format's extension") << "/tmp/shot.bmp" << "jpg" << "/tmp/shot.bmp.jpg";
        // "shotpng" already ends in "png", so nothing is added even though no dot precedes it.
        QTest::newRow("ends in the format without a dot") << "/tmp/shotpng" << "png" << "/tmp/shotpng";
    }

    void fileName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, format);
        QFETCH(QString, saved);
        QCOMPARE(CaptureFile::fileName(chosen, format), saved);
    }

    void writerFormat()
    {
        // A chosen filter wins over the file's suffix, so "shot.bmp.png" is written as png.
        QCOMPARE(CaptureFile::writerFormat(QStringLiteral("png"), QStringLiteral("/tmp/shot.bmp.png")),
                 QByteArray("png"));
        // Without a chosen filter the suffix names the format, as saving an
        // image under a file name does.
        QCOMPARE(CaptureFile::writerFormat(QString(), QStringLiteral("/tmp/shot.jpg")), QByteArray("jpg"));
        // With no filter and no suffix, the writer format is empty.
        QCOMPARE(CaptureFile::writerFormat(QString(), QStringLiteral("/tmp/shot")), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestCaptureFile)
#include "tst_capturefile.moc"
