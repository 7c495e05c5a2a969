#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

class GLWidget;

// Where other users of a team server are, drawn over a map view: a marker
// and the user's name at the cell each one's view is centred on. A
// transparent child of the view that follows its size and every repaint,
// so the markers move with scrolling and zooming.
class TeamPointers : public QWidget
{
    Q_OBJECT

public:
    struct Pointer {
        QString name;
        QPoint cell;
    };
    static constexpr QRgb MarkerColor = 0xFFFF8C00;

    explicit TeamPointers(GLWidget *view);

    void setPointers(const QList<Pointer> &pointers);
    // Where each marker's centre is drawn, in this widget's pixels.
    QPointF markerCentre(const QPoint &cell) const;
    const QList<Pointer> &pointers() const { return m_pointers; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    GLWidget *m_view;
    QList<Pointer> m_pointers;
};
