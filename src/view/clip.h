#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QSlider;

// The altitude clip panel: a switch and two sliders for the highest and the
// lowest altitude the active map view draws. It never talks to a view itself:
// its signals go to the main window, which forwards them to the active view,
// and the view's announcements come back through the gl* slots.
class Clip : public QWidget
{
    Q_OBJECT

public:
    explicit Clip(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

signals:
    void maxChanged(int value);
    void minChanged(int value);
    void enableChanged(bool on);

public slots:
    void valueChanged(int value);
    void lowerChanged(int value);
    void enChanged(int state);
    void glLower(int value);
    void glHigher(int value);
    void glEnable(bool on);

private:
    QCheckBox *m_checkBox = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_label2 = nullptr;
    QSlider *m_slider = nullptr;
    QSlider *m_slider2 = nullptr;
};
