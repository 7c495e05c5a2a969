#pragma once

#include <QString>
#include <QWidget>

class Art;
class Facet;
class GLWidget;
class TexMgr;
class TileData;

// The window that shows one facet (with one patch set) inside the main
// window's workspace: it holds exactly one map view filling the window,
// forwards the main window's commands to it (asking for a value first where a
// command needs one), relays its status text, re-announces its state when it
// gains focus and asks whether to save when it is closed with unsaved edits.
class GLScroll : public QWidget
{
    Q_OBJECT

public:
    GLScroll(Art *art, TileData *tileData, Facet *facet, int patchSet, TexMgr *textures,
             int windowIndex, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    GLWidget *view() const { return m_view; }
    Facet *facet() const { return m_facet; }
    int patchSet() const { return m_patchSet; }
    int windowIndex() const { return m_windowIndex; }
    QString baseTitle() const { return m_baseTitle; }

    void setTitle(const QString &name);
    QPoint position() const;
    // Centres the view on (x, y); false, leaving the view where it was, when
    // the cell lies off the facet.
    bool goTo(int x, int y);

signals:
    void statusBarText(const QString &text);
    void closing(int windowIndex);
    void updateStartPoint(QPoint position);

public slots:
    void setStatics(bool show);
    void setTerrain(bool show);
    void setFlat(bool flat);
    void setEnable(bool on);
    void setMax(int top);
    void setMin(int bottom);
    void getStatusBarText(const QString &text);
    void gotoPoint();
    void setScale(int step);
    void setEditStatics(bool on);
    void setEditTerrain(bool on);
    void setGrid(bool on);
    void setGhostCursorTiles(bool on);
    void cancel();
    void scrollNorth();
    void scrollNortheast();
    void scrollEast();
    void scrollSoutheast();
    void scrollSouth();
    void scrollSouthwest();
    void scrollWest();
    void scrollNorthwest();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void scrollBy(int dx, int dy);

    GLWidget *m_view;
    Facet *m_facet;
    int m_patchSet;
    int m_windowIndex;
    QString m_baseTitle;
};
