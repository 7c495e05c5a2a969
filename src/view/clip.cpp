/*
 * Builds, in code, a narrow panel with an enable check box and two altitude boxes, each a framed
 * number beside a vertical slider from -128 to 127, the upper starting at 127 and the lower at
 * -128. Slider and check box changes are re-emitted as maxChanged, minChanged and enableChanged,
 * while glHigher, glLower and glEnable set the controls from outside. Those setters go through the
 * slider and check box without blocking their signals, so a value that differs from the current
 * one is emitted again.
 */
#include "view/clip.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <array>

namespace {

// Layouts are created without a parent; each is owned once added to a widget or another layout.
QHBoxLayout *hbox(const char *name, int spacing, int margin)
{
    auto *layout = new QHBoxLayout;
    layout->setObjectName(QLatin1StringView(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

QVBoxLayout *vbox(const char *name, int spacing, int margin)
{
    auto *layout = new QVBoxLayout;
    layout->setObjectName(QLatin1StringView(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

struct AltitudeBox {
    QGroupBox *group;
    QLabel *label;
    QSlider *slider;
};

// One titled box with a framed number on the left and a vertical slider on
// the right; the object names follow the panel's form.
AltitudeBox altitudeBox(QWidget *parent, const char *groupName, const QString &title,
                        const std::array<const char *, 7> &names, int value)
{
    // names, in order: outer layout, inner layout, column layout, frame, frame layout, label,
    // slider.
    auto *group = new QGroupBox(parent);
    group->setObjectName(QLatin1StringView(groupName));
    group->setTitle(title);
    group->setMinimumSize(100, 16);

    QHBoxLayout *outer = hbox(names[0], 6, 8);
    group->setLayout(outer);
    QHBoxLayout *inner = hbox(names[1], 6, 0);
    outer->addLayout(inner);
    QVBoxLayout *column = vbox(names[2], 6, 0);
    inner->addLayout(column);

    auto *frame = new QFrame(group);
    frame->setObjectName(QLatin1StringView(names[3]));
    frame->setMinimumSize(35, 16);
    frame->setBaseSize(32, 0);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(1);
    QHBoxLayout *frameLayout = hbox(names[4], 6, 8);
    frame->setLayout(frameLayout);

    auto *label = new QLabel(frame);
    label->setObjectName(QLatin1StringView(names[5]));
    label->setTextFormat(Qt::RichText);
    label->setStyleSheet(QStringLiteral("color: black"));
    label->setNum(value);
    frameLayout->addWidget(label);

    column->addWidget(frame);
    // The expanding spacer keeps the framed number at the top of the column, beside the slider.
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *slider = new QSlider(Qt::Vertical, group);
    slider->setObjectName(QLatin1StringView(names[6]));
    slider->setTickPosition(QSlider::TicksBothSides);
    // setValue clamps anything outside -128 to 127.
    slider->setRange(-128, 127);
    slider->setValue(value);
    slider->setFocusPolicy(Qt::NoFocus);
    inner->addWidget(slider);

    // The label follows every slider change, including those made through glHigher and glLower.
    QObject::connect(slider, &QSlider::valueChanged, label, qOverload<int>(&QLabel::setNum));
    return {group, label, slider};
}

} // namespace

Clip::Clip(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("Clip"));
    setWindowTitle(QStringLiteral("Form"));
    resize(139, 412);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // Sits at a fixed geometry and is added to no layout.
    auto *spare = new QWidget(this);
    spare->setObjectName(QStringLiteral("widget"));
    spare->setGeometry(0, 0, 100, 30);

    QHBoxLayout *top = hbox("hboxLayout", 6, 8);
    setLayout(top);
    QVBoxLayout *column = vbox("vboxLayout", 6, 0);
    top->addLayout(column);

    m_checkBox = new QCheckBox(QStringLiteral("Enabled"), this);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_checkBox);

    // The upper box's widgets become m_label and m_slider, the lower box's m_label2 and m_slider2.
    const AltitudeBox upper = altitudeBox(this, "groupBox", QStringLiteral("Top Altitude"),
        {"hboxLayout1", "hboxLayout2", "vboxLayout1", "frame", "hboxLayout3", "label", "horizontalSlider"},
        127);
    const AltitudeBox lower = altitudeBox(this, "groupBox_2", QStringLiteral("Lower Altitude"),
        {"hboxLayout4", "hboxLayout5", "vboxLayout2", "frame_2", "hboxLayout6", "label_2",
         "horizontalSlider_2"},
        -128);
    column->addWidget(upper.group);
    column->addWidget(lower.group);
    m_label = upper.label;
    m_slider = upper.slider;
    m_label2 = lower.label;
    m_slider2 = lower.slider;

    connect(m_slider, &QSlider::valueChanged, this, &Clip::valueChanged);
    connect(m_slider2, &QSlider::valueChanged, this, &Clip::lowerChanged);
    // stateChanged passes the check state as an int; enChanged turns any nonzero state into true.
    connect(m_checkBox, &QCheckBox::stateChanged, this, &Clip::enChanged);
    setFocusPolicy(Qt::NoFocus);
}

void Clip::valueChanged(int value)
{
    emit maxChanged(value);
}

void Clip::lowerChanged(int value)
{
    emit minChanged(value);
}

void Clip::enChanged(int state)
{
    emit enableChanged(state != 0);
}

void Clip::glLower(int value)
{
    m_label2->setNum(value);
    m_slider2->setValue(value);
}

void Clip::glHigher(int value)
{
    m_label->setNum(value);
    m_slider->setValue(value);
}

void Clip::glEnable(bool on)
{
    m_checkBox->setChecked(on);
}
