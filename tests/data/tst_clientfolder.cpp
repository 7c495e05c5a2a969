/*
 * Checks how ClientFolder resolves the client data files in an install folder and what it reports
 * when some of them are absent. The data-driven test creates empty files, or folders for names
 * ending in "/", in a temporary directory. It then builds a ClientFolder on that directory and
 * compares fields() of its locations with the paths that inFolder() builds. The absentStartFiles
 * test fills a Locations by hand instead. It then checks ClientFolder::absentStartFiles and
 * isPackage against files it has created itself.
 */
#include "data/clientfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The ten locations in the order of ClientFolder::Locations.
QStringList fields(const ClientFolder::Locations &l)
{
    // Position matters because each row's expected list is compared by index; mapDir sits at index
    // 7.
    return {l.artIdx, l.artMul, l.multiIdx, l.multiMul, l.huesMul, l.tileDataMul,
            l.radarCol, l.mapDir, l.texIdx, l.texMapsMul};
}

// Creates or overwrites the file with one byte and reports success only when both the open and the
// write worked.
bool touch(const QString &path)
{
    // QFile closes the file when it goes out of scope, so the byte is on disk before the caller
    // goes on.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Expected locations given as names in the folder; "" stays empty and "."
// is the folder itself.
QStringList inFolder(const QString &dir, const QStringList &names)
{
    // Example: for dir "/tmp/x" and names {"art.mul", ".", ""} the result is {"/tmp/x/art.mul",
    // "/tmp/x", ""}, where "" is a null QString.
    QStringList paths;
    for (const QString &name : names)
        paths << (name.isEmpty() ? QString() : name == QStringLiteral(".") ? dir : dir + u'/' + name);
    return paths;
}

}

// Each row places a set of files in a fresh temporary folder. The row then checks the ten resolved
// locations, the list of missing-file messages and hasMaps().
class TestClientFolder : public QObject
{
    Q_OBJECT

private slots:
    void locationsAndMissingFiles_data()
    {
        // A name ending in "/" is made as a directory rather than a file.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected"); // in the order of fields()
        // Human-readable messages in the order ClientFolder::missing() gives them, which is not
        // the order of fields().
        QTest::addColumn<QStringList>("missing");

        // All ten classic files in lower case, with map0.mul standing for the maps.
        const QStringList everyClassic = {
            QStringLiteral("artidx.mul"),   QStringLiteral("art.mul"),      QStringLiteral("multi.idx"),
            QStringLiteral("multi.mul"),    QStringLiteral("hues.mul"),     QStringLiteral("tiledata.mul"),
            QStringLiteral("radarcol.mul"), QStringLiteral("map0.mul"),     QStringLiteral("texidx.mul"),
            QStringLiteral("texmaps.mul")};
        // The same names as expected results, except that mapDir is the folder itself rather than
        // map0.mul.
        const QStringList classicFields = {
            QStringLiteral("artidx.mul"),   QStringLiteral("art.mul"),  QStringLiteral("multi.idx"),
            QStringLiteral("multi.mul"),    QStringLiteral("hues.mul"), QStringLiteral("tiledata.mul"),
            QStringLiteral("radarcol.mul"), QStringLiteral("."),        QStringLiteral("texidx.mul"),
            QStringLiteral("texmaps.mul")};
        // With every file present, nothing is reported missing.
        QTest::newRow("classic, lower case") << everyClassic << classicFields << QStringList();

        const QStringList mixedClassic = {
            QStringLiteral("ArtIdx.MUL"),   QStringLiteral("Art.mul"),  QStringLiteral("MULTI.IDX"),
            QStringLiteral("Multi.mul"),    QStringLiteral("Hues.mul"), QStringLiteral("TileData.mul"),
            QStringLiteral("RadarCol.mul"), QStringLiteral("MAP0.mul"), QStringLiteral("TexIdx.mul"),
            QStringLiteral("TEXMAPS.MUL")};
        // The expected paths keep the case found on disk, so the mixed-case names are reused as
        // expectations.
        QStringList mixedFields = mixedClassic;
        // Index 7 is mapDir, which points at the folder and not at the map file.
        mixedFields[7] = QStringLiteral(".");
        QTest::newRow("classic, mixed case") << mixedClassic << mixedFields << QStringList();

        // Eight files with no artidx.mul and no multi.idx, because the package files need no
        // index.
        const QStringList newer = {
            QStringLiteral("ArtLegacyMUL.uop"),    QStringLiteral("MultiCollection.UOP"), QStringLiteral("hues.mul"),
            QStringLiteral("TileData.mul"),        QStringLiteral("radarcol.mul"),        QStringLiteral("map0LegacyMUL.uop"),
            QStringLiteral("texidx.mul"),          QStringLiteral("Texmaps.mul")};
        // The empty expectations at indexes 0 and 2 show that a package leaves artIdx and multiIdx
        // empty, while artMul and multiMul name the package itself.
        QTest::newRow("newer layout, mixed case")
            << newer
            << QStringList{QString(),                      QStringLiteral("ArtLegacyMUL.uop"),
                           QString(),                      QStringLiteral("MultiCollection.UOP"),
                           QStringLiteral("hues.mul"),     QStringLiteral("TileData.mul"),
                           QStringLiteral("radarcol.mul"), QStringLiteral("."),
                           QStringLiteral("texidx.mul"),   QStringLiteral("Texmaps.mul")}
            << QStringList();

        // Art comes from the package where both exist, multis from multi.mul.
        QTest::newRow("both layouts")
            << everyClassic + QStringList{QStringLiteral("artLegacyMUL.uop"), QStringLiteral("MultiCollection.uop"),
                                          QStringLiteral("map0LegacyMUL.uop")}
            << QStringList{QString(),                      QStringLiteral("artLegacyMUL.uop"),
                           QStringLiteral("multi.idx"),    QStringLiteral("multi.mul"),
                           QStringLiteral("hues.mul"),     QStringLiteral("tiledata.mul"),
                           QStringLiteral("radarcol.mul"), QStringLiteral("."),
                           QStringLiteral("texidx.mul"),   QStringLiteral("texmaps.mul")}
            << QStringList();

        // Even with nothing on disk the locations fall back to the classic names, so classicFields
        // is still expected. Every group of files is reported, and the map message here makes
        // hasMaps() false.
        QTest::newRow("empty folder")
            << QStringList() << classicFields
            << QStringList{QStringLiteral("art.mul and artidx.mul (or artLegacyMUL.uop)"),
                           QStringLiteral("tiledata.mul"),
                           QStringLiteral("hues.mul"),
                           QStringLiteral("multi.mul and multi.idx (or MultiCollection.uop)"),
                           QStringLiteral("texmaps.mul"),
                           QStringLiteral("texidx.mul"),
                           QStringLiteral("radarcol.mul"),
                           QStringLiteral("map0.mul (or map0LegacyMUL.uop)")};

        // Half a pair names only the missing half; a folder called like a
        // file is not that file.
        QTest::newRow("half pairs and a folder")
            << QStringList{QStringLiteral("ART.MUL"), QStringLiteral("multi.idx"), QStringLiteral("hues.mul/"),
                           QStringLiteral("Map0.mul"), QStringLiteral("TileData.mul"), QStringLiteral("texidx.mul"),
                           QStringLiteral("texmaps.mul"), QStringLiteral("radarcol.mul")}
            << QStringList{QStringLiteral("artidx.mul"),   QStringLiteral("ART.MUL"),  QStringLiteral("multi.idx"),
                           QStringLiteral("multi.mul"),    QStringLiteral("hues.mul"), QStringLiteral("TileData.mul"),
                           QStringLiteral("radarcol.mul"), QStringLiteral("."),        QStringLiteral("texidx.mul"),
                           QStringLiteral("texmaps.mul")}
            << QStringList{QStringLiteral("artidx.mul"), QStringLiteral("hues.mul"), QStringLiteral("multi.mul")};
    }

    // Each row gets its own QTemporaryDir, which removes the folder and its files when the
    // function returns.
    void locationsAndMissingFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, missing);
        QTemporaryDir dir;
        // Without a valid temporary directory none of the paths below would mean anything, so the
        // row stops here.
        QVERIFY(dir.isValid());
        for (const QString &name : files) {
            // A trailing "/" makes a directory named like a file, to show that a directory never
            // counts as the file.
            if (name.endsWith(u'/'))
                QVERIFY(QDir(dir.path()).mkdir(name.chopped(1)));
            else
                QVERIFY(touch(dir.filePath(name)));
        }
        // The ClientFolder takes the folder path only; all lookups happen against the files
        // created above.
        const ClientFolder folder(dir.path());
        QCOMPARE(fields(folder.locations()), inFolder(dir.path(), expected));
        // The comparison is ordered, so missing() has to list its messages in the row's order.
        QCOMPARE(folder.missing(), missing);
        // hasMaps() is expected to be true exactly when the map message is absent from the missing
        // list.
        QCOMPARE(folder.hasMaps(), !missing.contains(QStringLiteral("map0.mul (or map0LegacyMUL.uop)")));
    }

    // An install folder that does not exist here keeps the defaults' form:
    // the folder, "/" and the classic name.
    void absentFolderGivesClassicDefaults()
    {
        // An empty folder path still gives "/" plus the classic file name, while mapDir stays
        // empty.
        const ClientFolder::Locations none = ClientFolder(QString()).locations();
        QCOMPARE(none.artMul, QStringLiteral("/art.mul"));
        QCOMPARE(none.texMapsMul, QStringLiteral("/texmaps.mul"));
        QCOMPARE(none.mapDir, QString());
        // A trailing backslash is not treated as a separator. "/" is appended after it, and mapDir
        // keeps the path as given.
        const ClientFolder::Locations windows = ClientFolder(QStringLiteral("D:/Games/UO\\")).locations();
        QCOMPARE(windows.artIdx, QStringLiteral("D:/Games/UO\\/artidx.mul"));
        QCOMPARE(windows.mapDir, QStringLiteral("D:/Games/UO\\"));
    }

    // Columns: the stems created on disk, whether art is stored as a package, and the stems that
    // absentStartFiles is expected to report.
    void absentStartFiles_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("package");
        QTest::addColumn<QStringList>("absent");
        // "art" is art.UOP when package is set, else art.mul; "artLegacyMUL"
        // is a package lying beside art.mul.
        const QStringList all = {QStringLiteral("art"),   QStringLiteral("texmaps"), QStringLiteral("artidx"),
                                 QStringLiteral("texidx"), QStringLiteral("tiledata"), QStringLiteral("hues"),
                                 QStringLiteral("radarcol")};
        // With every start file present, nothing is reported.
        QTest::newRow("all there") << all << false << QStringList();
        // When nothing exists, all seven stems are reported in the order of "all", which is the
        // order the result is compared in.
        QTest::newRow("nothing there") << QStringList() << false << all;
        // all.mid(0, 2) + all.mid(3) drops "artidx". In the package case artIdx is left empty, and
        // an empty location is not reported.
        QTest::newRow("package needs no index") << all.mid(0, 2) + all.mid(3) << true << QStringList();
        // Only the absent package and hues are reported, in that order.
        QTest::newRow("missing package and hues")
            << QStringList{QStringLiteral("texmaps"), QStringLiteral("texidx"), QStringLiteral("tiledata"),
                           QStringLiteral("radarcol")}
            << true << QStringList{QStringLiteral("art"), QStringLiteral("hues")};
        // A package named in upper case beside art.mul stops both art.mul and artidx.mul from
        // being reported, although neither exists.
        QTest::newRow("package beside a missing art.mul")
            << QStringList{QStringLiteral("ARTLEGACYMUL"), QStringLiteral("texmaps"), QStringLiteral("texidx"),
                           QStringLiteral("tiledata"), QStringLiteral("hues"), QStringLiteral("radarcol")}
            << false << QStringList();
    }

    void absentStartFiles()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, package);
        QFETCH(QStringList, absent);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Maps a stem to its file. "ARTLEGACYMUL" becomes ARTLEGACYMUL.uop, and "art" gets the
        // upper-case ".UOP" when package is set. Every other stem ends in ".mul".
        const auto path = [&](const QString &stem) {
            if (stem == QStringLiteral("ARTLEGACYMUL"))
                return dir.filePath(stem + QStringLiteral(".uop"));
            return dir.filePath(stem + (stem == QStringLiteral("art") && package ? QStringLiteral(".UOP")
                                                                                  : QStringLiteral(".mul")));
        };
        for (const QString &stem : present)
            QVERIFY(touch(path(stem)));
        // Only the seven start-file fields are filled; the multi files and mapDir stay default.
        ClientFolder::Locations l;
        l.artMul = path(QStringLiteral("art"));
        l.texMapsMul = path(QStringLiteral("texmaps"));
        // A package has no index, so artIdx is left empty instead of pointing at a file.
        l.artIdx = package ? QString() : path(QStringLiteral("artidx"));
        l.texIdx = path(QStringLiteral("texidx"));
        l.tileDataMul = path(QStringLiteral("tiledata"));
        l.huesMul = path(QStringLiteral("hues"));
        l.radarCol = path(QStringLiteral("radarcol"));
        // The expected paths follow the order of the row's absent list.
        QStringList expected;
        for (const QString &stem : absent)
            expected << path(stem);
        QCOMPARE(ClientFolder::absentStartFiles(l), expected);
        // isPackage must recognise the ".UOP" name, so its extension check ignores case. It must
        // also return false for the art.mul name.
        QVERIFY(ClientFolder::isPackage(l.artMul) == package);
    }
};

// The tests need no GUI, so a plain core application runs them.
QTEST_GUILESS_MAIN(TestClientFolder)
#include "tst_clientfolder.moc"
