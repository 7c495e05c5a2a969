/*
 * Checks the main window's first-start state, its status bar and progress slots, and that
 * cancelling the game-file locations dialog leaves settings alone. Each slot builds its own
 * MainWindow. The DialogAnswerer member lives across all slots and cancels every "MulDialog" that
 * opens, so its answered() count only grows, and a test compares it against the count taken at its
 * own start.
 */
#include "app/glformat.h"
#include "app/mainwindow.h"
#include "app/mulsettings.h"
#include "dialoganswerer.h"
#include "testenvironment.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

    // No game files exist where these tests' settings point: cancel the
    // locations dialog that each failed load opens.
    DialogAnswerer m_locationsDialog{QStringLiteral("MulDialog"), false};

public:
    // QTEST_MAIN calls initMain before it creates the application object, so settings are isolated
    // and the default GL format is set before any window or GL context exists.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void firstStartShowsTitleAndEmptyWorkspace()
    {
        // Emptied settings make this a first start.
        TestEnvironment::clearSettings();
        MainWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Tessaron Map Editor"));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Tessarin"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Map Editor"));
        QCOMPARE(window.centralWidget(), window.workspace());
        QVERIFY(window.workspace()->subWindowList().isEmpty());
    }

    void statusAndProgressSlots()
    {
        MainWindow window;
        QProgressBar *progress = window.progressBar();
        QCOMPARE(progress->parentWidget(), window.statusBar());

        window.statusBarText(QStringLiteral("hello"));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("hello"));

        window.startMap(1000);
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Saving Map"));
        QCOMPARE(progress->maximum(), 1000);
        window.updateProgress(400);
        QCOMPARE(progress->value(), 400);

        window.startSta(500);
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Saving Statics"));
        QCOMPARE(progress->maximum(), 500);
        // QProgressBar::reset() sets the value to minimum() - 1, so this shows that startSta reset
        // the bar updateProgress had left at 400.
        QCOMPARE(progress->value(), progress->minimum() - 1); // reset

        window.reset();
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Ready"));
        QCOMPARE(progress->value(), progress->minimum() - 1);
    }

    void setMulDirCancelReloadsNothing()
    {
        TestEnvironment::clearSettings();
        MainWindow window;
        QCOMPARE(window.locations()->parent(), &window);
        // Building the window may already have cancelled a dialog after a failed load, so the
        // count is taken after construction.
        const int before = m_locationsDialog.answered();
        // Text typed before the cancel lets the test tell the dialog's own state apart from what
        // gets saved.
        m_locationsDialog.setBeforeAnswer([](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("lineArtIdx"))->setText(QStringLiteral("/typed/artidx.mul"));
        });
        window.setMulDir();
        // Cleared so that later dialogs are cancelled without touching a line edit.
        m_locationsDialog.setBeforeAnswer({});

        // A reload would fail again on the missing files and reopen the dialog.
        QCOMPARE(m_locationsDialog.answered(), before + 1);
        QCOMPARE(window.locations()->result(), int(QDialog::Rejected));
        QCOMPARE(window.locations()->artIdx(), QStringLiteral("/typed/artidx.mul"));
        // The typed path stays in the rejected dialog but never reaches the ArtIdx setting.
        QVERIFY(!QSettings().contains(QStringLiteral("ArtIdx")));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
