/*
 * Checks the Clip panel for altitude clipping: the form's child widgets with their texts, ranges
 * and start values, and the signals it sends when its controls change. It also checks the
 * glHigher, glLower and glEnable slots through which the view moves the controls back. Widgets are
 * found by object name with findChild, so renaming them in the form breaks these tests.
 */
#include "app/glformat.h"
#include "testenvironment.h"
#include "view/clip.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

class TestClip : public QObject
{
    Q_OBJECT

public:
    // Settings are isolated and the GL format defaults are applied before QTEST_MAIN builds the
    // widget application.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void formHasItsNamesRangesAndStartValues()
    {
        Clip clip;
        QCOMPARE(clip.objectName(), QStringLiteral("Clip"));
        QCOMPARE(clip.focusPolicy(), Qt::NoFocus);
        auto *check = clip.findChild<QCheckBox *>(QStringLiteral("checkBox"));
        QVERIFY(check);
        QCOMPARE(check->text(), QStringLiteral("Enabled"));
        QVERIFY(!check->isChecked());
        QCOMPARE(clip.findChild<QGroupBox *>(QStringLiteral("groupBox"))->title(), QStringLiteral("Top Altitude"));
        QCOMPARE(clip.findChild<QGroupBox *>(QStringLiteral("groupBox_2"))->title(), QStringLiteral("Lower Altitude"));

        auto *top = clip.findChild<QSlider *>(QStringLiteral("horizontalSlider"));
        auto *lower = clip.findChild<QSlider *>(QStringLiteral("horizontalSlider_2"));
        QVERIFY(top && lower);
        // Both sliders span -128..127, the range of a signed byte, and take no keyboard focus.
        for (QSlider *slider : {top, lower}) {
            QCOMPARE(slider->orientation(), Qt::Vertical);
            QCOMPARE(slider->minimum(), -128);
            QCOMPARE(slider->maximum(), 127);
            QCOMPARE(slider->focusPolicy(), Qt::NoFocus);
        }
        // The top slider starts at its maximum and the lower one at its minimum, so together they
        // open the full range. Each label shows its slider's value as text.
        QCOMPARE(top->value(), 127);
        QCOMPARE(lower->value(), -128);
        QCOMPARE(clip.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("127"));
        QCOMPARE(clip.findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("-128"));
    }

    void userChangesAreSignalled()
    {
        Clip clip;
        QSignalSpy max(&clip, &Clip::maxChanged);
        QSignalSpy min(&clip, &Clip::minChanged);
        QSignalSpy enable(&clip, &Clip::enableChanged);

        // Setting a slider's value from code still emits valueChanged, so these calls stand in for
        // user moves. The top slider drives maxChanged and the lower one drives minChanged.
        clip.findChild<QSlider *>(QStringLiteral("horizontalSlider"))->setValue(20);
        clip.findChild<QSlider *>(QStringLiteral("horizontalSlider_2"))->setValue(30);
        clip.findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
        // Checking and then unchecking gives two enableChanged signals, true then false, in that
        // order.
        clip.findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(false);

        QCOMPARE(max.size(), 1);
        QCOMPARE(max.at(0).at(0).toInt(), 20);
        QCOMPARE(min.size(), 1);
        QCOMPARE(min.at(0).at(0).toInt(), 30);
        // The sliders are independent: a lower value above the top one stays.
        QCOMPARE(clip.findChild<QSlider *>(QStringLiteral("horizontalSlider"))->value(), 20);
        QCOMPARE(enable.size(), 2);
        QCOMPARE(enable.at(0).at(0).toBool(), true);
        QCOMPARE(enable.at(1).at(0).toBool(), false);
        QCOMPARE(clip.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("20"));
    }

    void viewAnnouncementsMoveTheControls()
    {
        Clip clip;
        QSignalSpy max(&clip, &Clip::maxChanged);
        // The view's announcements set the sliders and the check box, and the labels follow the
        // sliders.
        clip.glHigher(50);
        clip.glLower(-10);
        clip.glEnable(true);
        QCOMPARE(clip.findChild<QSlider *>(QStringLiteral("horizontalSlider"))->value(), 50);
        QCOMPARE(clip.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("50"));
        QCOMPARE(clip.findChild<QSlider *>(QStringLiteral("horizontalSlider_2"))->value(), -10);
        QCOMPARE(clip.findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("-10"));
        QVERIFY(clip.findChild<QCheckBox *>(QStringLiteral("checkBox"))->isChecked());
        // A value that really changes is sent back once, as the round trip expects.
        QCOMPARE(max.size(), 1);
        clip.glHigher(50);
        QCOMPARE(max.size(), 1);
    }
};

QTEST_MAIN(TestClip)
#include "tst_clip.moc"
