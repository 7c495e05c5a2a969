/*
 * Runs the built program as a child process through BatchRun with many argument lists and checks
 * its exit code, standard output and standard error. Help and version requests must exit 0, print
 * the expected text on stdout and leave stderr empty. Refused arguments must exit 2, print the
 * reason and a usage text on stderr, print nothing on stdout, and create no file in a fresh
 * working folder. Each slot reads its rows from the matching _data function by column name, so
 * column names and types must agree.
 */
#include "batchrun.h"

#include <QTemporaryDir>
#include <QtTest>

// The program's options, run as a user would, without a display.
class TestCommandLine : public QObject
{
    Q_OBJECT

private:
    // Every case starts the same executable, whose path the build supplies as TESSARON_PROGRAM.
    static BatchRun run(const QStringList &arguments)
    {
        return BatchRun::run(QStringLiteral(TESSARON_PROGRAM), arguments);
    }

private slots:
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // Each row checks that one piece of text appears somewhere in the output, not the whole
        // output, so a row stays valid when other lines of the help change.
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QStringLiteral("--open <facet[,x,y]>");
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QStringLiteral("--data <dir>");
        QTest::newRow("help lists commands") << QStringList{QStringLiteral("--help")}
                                             << QStringLiteral("export-radar");
        // Only the text up to the major version is checked, so any 1.x version passes.
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QStringLiteral("tessaron 1.");
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << QStringLiteral("tessaron 1.");
        // A command followed by --help prints that command's own options, such as --facet for
        // verify, and still has to exit 0 with an empty stderr.
        QTest::newRow("verify --help") << QStringList{QStringLiteral("verify"), QStringLiteral("--help")}
                                       << QStringLiteral("--facet <name>");
        QTest::newRow("export-radar --help")
            << QStringList{QStringLiteral("export-radar"), QStringLiteral("--help")}
            << QStringLiteral("--region <x,y,w,h>");
        QTest::newRow("merge-patches --help")
            << QStringList{QStringLiteral("merge-patches"), QStringLiteral("--help")} << QStringLiteral("--map <n>");
        QTest::newRow("convert --help") << QStringList{QStringLiteral("convert"), QStringLiteral("--help")}
                                        << QStringLiteral("--to <layout>");
        // Together with the row above, this requires the general help to list both export-radar
        // and merge-patches.
        QTest::newRow("help lists new commands") << QStringList{QStringLiteral("--help")}
                                                 << QStringLiteral("merge-patches");
    }

    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const BatchRun result = run(arguments);
        // QVERIFY stops at the first failure, so a crash is reported as a crash rather than as a
        // wrong exit code.
        QVERIFY(!result.crashed);
        QCOMPARE(result.exitCode, 0);
        // The raw bytes are passed as the failure message, so a mismatch shows what the program
        // actually printed.
        QVERIFY2(QString::fromLocal8Bit(result.out).contains(expected), result.out.constData());
        QVERIFY(result.err.isEmpty());
    }

    // Wrong options never start the window: they print why and the usage,
    // and exit with 2.
    void wrongOptionsExitWithUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // A path that is expected not to exist; with --data the message must quote the path
        // itself.
        const QString missing = QStringLiteral("/nonexistent-tessaron-folder");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")}
                                        << QStringLiteral("frobnicate");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("paint")} << QStringLiteral("paint");
        QTest::newRow("data without value") << QStringList{QStringLiteral("--data")} << QStringLiteral("data");
        QTest::newRow("data not a folder") << QStringList{QStringLiteral("--data"), missing} << missing;
        QTest::newRow("unknown facet") << QStringList{QStringLiteral("--open"), QStringLiteral("Atlantis")}
                                       << QStringLiteral("Atlantis");
        // --open takes a facet name optionally followed by x and y; one coordinate alone, a
        // negative one or a non-number is refused, and the reason must quote the offending text,
        // for example "x,4" for "Felucca,x,4".
        QTest::newRow("cell without y") << QStringList{QStringLiteral("--open"), QStringLiteral("Malas,5")}
                                        << QStringLiteral("Malas,5");
        QTest::newRow("negative cell")
            << QStringList{QStringLiteral("--open"), QStringLiteral("Felucca,-1,4")} << QStringLiteral("-1");
        QTest::newRow("cell not a number")
            << QStringList{QStringLiteral("--open"), QStringLiteral("Felucca,x,4")} << QStringLiteral("x,4");
        QTest::newRow("verify unknown option")
            << QStringList{QStringLiteral("verify"), QStringLiteral("--fast")} << QStringLiteral("fast");
        QTest::newRow("verify without data") << QStringList{QStringLiteral("verify")} << QStringLiteral("--data");
        // These rows pass --data . so that the data folder exists; the expected reason is
        // therefore the missing --facet, the --scale value 6 or the zero-width region 0,0,0,8.
        QTest::newRow("export without facet")
            << QStringList{QStringLiteral("export-radar"), QStringLiteral("--data"), QStringLiteral("."),
                           QStringLiteral("out.png")}
            << QStringLiteral("--facet");
        QTest::newRow("export scale 6")
            << QStringList{QStringLiteral("export-radar"), QStringLiteral("--data"), QStringLiteral("."),
                           QStringLiteral("--facet"), QStringLiteral("Malas"), QStringLiteral("--scale"),
                           QStringLiteral("6"), QStringLiteral("out.png")}
            << QStringLiteral("--scale");
        QTest::newRow("export empty region")
            << QStringList{QStringLiteral("export-radar"), QStringLiteral("--data"), QStringLiteral("."),
                           QStringLiteral("--facet"), QStringLiteral("Malas"), QStringLiteral("--region"),
                           QStringLiteral("0,0,0,8"), QStringLiteral("out.png")}
            << QStringLiteral("--region");
    }

    void wrongOptionsExitWithUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        // The working folder is switched to a fresh empty temporary folder, and the final check
        // requires it to still be empty, so nothing such as out.png may be written before the
        // refusal.
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        const BatchRun result = run(arguments);
        QVERIFY(!result.crashed);
        // 2 is the code for refused arguments; the other batch tests expect 1 for failures that
        // happen during the work itself.
        QCOMPARE(result.exitCode, 2);
        const QString err = QString::fromLocal8Bit(result.err);
        QVERIFY2(err.contains(reason), result.err.constData());
        QVERIFY2(err.contains(QStringLiteral("Usage:")), result.err.constData());
        QVERIFY(result.out.isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

// QTEST_GUILESS_MAIN builds only a QCoreApplication, so this test needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
