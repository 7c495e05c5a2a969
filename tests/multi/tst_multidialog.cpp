/*
 * Tests MultiDialog, which lists the multis of a multi.idx in a combo box, names them from an
 * optional multi.xml, and maps the selected row back to a multi number. Before each test, init
 * writes an index holding multis 0, 3, 31 and 40. Only the named row of entries writes the XML
 * file. initMain isolates settings and sets the GL format defaults; QTest runs initMain before the
 * application object exists.
 */
#include "app/glformat.h"
#include "multi/multidialog.h"
#include "multiwriter.h"
#include "multixmlwriter.h"
#include "testenvironment.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestMultiDialog : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_idx = m_dir.filePath(QStringLiteral("multi.idx"));
        m_xml = m_dir.filePath(QStringLiteral("multi.xml"));
        MultiWriter multis;
        // The gaps between 0, 3, 31 and 40 make combo positions differ from multi numbers, which
        // the final loop of entries depends on.
        for (int number : {0, 3, 31, 40})
            multis.setMulti(number, {MultiWriter::Part{100, 0, 0, 0, 1}});
        QVERIFY(multis.write(m_idx, m_dir.filePath(QStringLiteral("multi.mul"))));
    }

    void form()
    {
        MultiDialog dialog(m_idx, QString(), m_xml);
        QCOMPARE(dialog.objectName(), QStringLiteral("Multi"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        // These object names and texts come from the dialog's form and are checked as they are
        // built.
        QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("groupBox"))->title(), QStringLiteral("Multi Index"));
        auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okButton"));
        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        dialog.show();
        // OK and then Cancel are clicked on the same dialog after showing it again, so each button
        // is shown to set its own result.
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        dialog.show();
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void entries_data()
    {
        QTest::addColumn<bool>("withXml");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("visible");
        QTest::newRow("without multi.xml") << false
                                           << QStringList{QStringLiteral("0"), QStringLiteral("3"),
                                                          QStringLiteral("31"), QStringLiteral("40")}
                                           << false;
        QTest::newRow("named") << true
                               << QStringList{QStringLiteral("0"), QStringLiteral("Hut"), QStringLiteral("Tower"),
                                              QStringLiteral("40")}
                               << true;
    }

    void entries()
    {
        QFETCH(bool, withXml);
        QFETCH(QStringList, texts);
        QFETCH(bool, visible);
        if (withXml) {
            MultiXmlWriter xml;
            xml.addMulti(31, QStringLiteral("Tower"), true);
            // Multi 3 is named twice, and the expected texts show that the first name, Hut, is
            // used. Multi 5 is not in the index and adds no row. 0 and 40 have no names and appear
            // as their numbers.
            xml.addMulti(3, QStringLiteral("Hut"));
            xml.addMulti(3, QStringLiteral("Second hut"));
            xml.addMulti(5, QStringLiteral("Not in the index"));
            // With visibility set to 1 in the XML, multiVisible becomes true; without the file it
            // stays false.
            xml.setMultiVisible(QStringLiteral("1"));
            QVERIFY(xml.write(m_xml));
        }
        MultiDialog dialog(m_idx, QString(), m_xml);
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("comboBox"));
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown.append(combo->itemText(i));
        QCOMPARE(shown, texts);
        QCOMPARE(dialog.multiVisible(), visible);

        // Positions differ from numbers after the gaps.
        const int numbers[] = {0, 3, 31, 40};
        for (int i = 0; i < combo->count(); ++i) {
            // Changing the current index is enough for selectedMulti to follow; no signal is sent
            // by hand.
            combo->setCurrentIndex(i);
            QCOMPARE(dialog.selectedMulti(), numbers[i]);
        }
    }

    void emptyWithoutIndex()
    {
        MultiDialog dialog(m_dir.filePath(QStringLiteral("none.idx")), QString(), m_xml);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("comboBox"))->count(), 0);
        // With no index the combo has no rows, and selectedMulti falls back to 0.
        QCOMPARE(dialog.selectedMulti(), 0);
    }

private:
    QTemporaryDir m_dir;
    QString m_idx;
    QString m_xml;
};

QTEST_MAIN(TestMultiDialog)
#include "tst_multidialog.moc"
