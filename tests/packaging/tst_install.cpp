/*
 * Installs the build tree with cmake --install into a temporary prefix and checks the expected
 * files, the icon, the desktop entry and that the installed program runs. It then builds a Debian
 * package with cpack and checks the package's listing and its Depends field. Both tests share one
 * temporary directory and the one expected file list. initTestCase skips the whole class for
 * builds that are not installed. External tools run through runTool.
 */
#include "batchrun.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// `cmake --install` of this build tree, and the Debian package of it: the
// files land in their standard places and the installed program runs.
class TestInstall : public QObject
{
    Q_OBJECT

private:
    // One directory for both tests, removed with the test object; the prefix and the package go in
    // different subdirectories of it.
    QTemporaryDir m_dir;

    static const QStringList &expectedFiles()
    {
        // Built once, on first call: seven fixed paths and one icon per size, fifteen in all, each
        // relative to the prefix.
        static const QStringList files = [] {
            QStringList list{QStringLiteral("bin/tessaron"),
                             QStringLiteral("share/applications/org.tessaron.MapEditor.desktop"),
                             QStringLiteral("share/metainfo/org.tessaron.MapEditor.metainfo.xml"),
                             QStringLiteral("share/tessaron/palette.xml"), QStringLiteral("share/tessaron/multi.xml"),
                             QStringLiteral("share/tessaron/sampleworld/map0.mul"),
                             QStringLiteral("share/tessaron/sampleworld/tiledata.mul")};
            for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
                list << QStringLiteral("share/icons/hicolor/%1x%1/apps/org.tessaron.MapEditor.png").arg(size);
            return list;
        }();
        return files;
    }

    static bool runTool(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        // Waits up to 600000 ms, ten minutes; on timeout or a crash the process is killed and
        // reaped before returning false, and no output is collected.
        if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        if (out)
            *out = process.readAllStandardOutput();
        // Standard error is printed only on a nonzero exit code, to explain the failure.
        if (process.exitCode() != 0)
            qWarning("%s", process.readAllStandardError().constData());
        return process.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class.
        if (!TESSARON_CHECK_INSTALL)
            QSKIP("sanitizer builds are not installed");
        QVERIFY(m_dir.isValid());
    }

    void installTree()
    {
        const QString prefix = m_dir.filePath(QStringLiteral("usr"));
        QVERIFY(runTool(QStringLiteral(TESSARON_CMAKE),
                        {QStringLiteral("--install"), QStringLiteral(TESSARON_BUILD_DIR), QStringLiteral("--prefix"), prefix}));
        for (const QString &file : expectedFiles())
            QVERIFY2(QFileInfo(prefix + u'/' + file).isFile(), qPrintable(file));
        // The installed 48x48 icon must load as an image of that size.
        QImage icon(prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/org.tessaron.MapEditor.png"));
        QCOMPARE(icon.size(), QSize(48, 48));

        QFile desktop(prefix + QStringLiteral("/share/applications/org.tessaron.MapEditor.desktop"));
        QVERIFY(desktop.open(QIODevice::ReadOnly));
        const QByteArray entry = desktop.readAll();
        // Each key is matched with newlines on both sides, so only whole lines count.
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nExec=tessaron\n"));
        QVERIFY(entry.contains("\nIcon=org.tessaron.MapEditor\n"));

        // The installed program runs without a display and reads the
        // installed world.
        const QString program = prefix + QStringLiteral("/bin/tessaron");
        QCOMPARE(BatchRun::run(program, {QStringLiteral("--version")}).exitCode, 0);
        const BatchRun verify = BatchRun::run(
            program, {QStringLiteral("verify"), QStringLiteral("--data"),
                      prefix + QStringLiteral("/share/tessaron/sampleworld"), QStringLiteral("--facet"),
                      QStringLiteral("Tokuno Islands")});
        QVERIFY2(verify.exitCode == 0, verify.out.constData());
    }

    void debianPackage()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
            QSKIP("dpkg-deb is not installed");
        const QString out = m_dir.filePath(QStringLiteral("package"));
        QVERIFY(runTool(QStringLiteral(TESSARON_CPACK),
                        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                         QStringLiteral(TESSARON_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out}));
        // Exactly one package must come out of the run.
        const QStringList debs = QDir(out).entryList({QStringLiteral("tessaron_*_amd64.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        const QString deb = out + u'/' + debs.constFirst();
        QByteArray listing;
        QVERIFY(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb}, &listing));
        for (const QString &file : expectedFiles())
            QVERIFY2(listing.contains(QStringLiteral(" ./usr/%1\n").arg(file).toUtf8()), qPrintable(file));
        QByteArray control;
        QVERIFY(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")},
                        &control));
        // The Depends field must name both the Qt widgets library and the platform plugins
        // package.
        QVERIFY2(control.contains("libqt6widgets6") && control.contains("qt6-qpa-plugins"), control.constData());
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
