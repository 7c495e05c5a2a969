#pragma once

#include "palette/palettetile.h"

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
    void capture();
    void setEditStatics(bool on);
    void setEditTerrain(bool on);
    void setGrid(bool on);
    void setGhostCursorTiles(bool on);
    void undo();
    void redo();
    void paste();
    void copy();
    void del();
    void cut();
    // Empties the view's history and saves this window's patch set; false
    // when the save failed (the edits stay, the facet has said why).
    bool save();
    // For a world saved elsewhere (a team server's): Save does nothing and
    // closing asks nothing.
    void setSavedElsewhere(bool elsewhere) { m_savedElsewhere = elsewhere; }
    void cancel();
    void copyAsXML();
    void scrollNorth();
    void scrollNortheast();
    void scrollEast();
    void scrollSoutheast();
    void scrollSouth();
    void scrollSouthwest();
    void scrollWest();
    void scrollNorthwest();
    void adjustHome();
    void adjustUp();
    void adjustPgUp();
    void adjustRight();
    void adjustPgDn();
    void adjustDown();
    void adjustEnd();
    void adjustLeft();
    void adjustAltUp();
    void adjustAltDown();
    void setAltitude();
    void offsetFromGroundAltitude();
    void fixHeight();
    void setHue();
    void insertItem();
    void startPaint(PaletteTile entry);
    void stopPaint();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void scrollBy(int dx, int dy);
    // Asks for a whole number in [minimum, maximum] starting at 0; false on
    // Cancel.
    bool askValue(const QString &title, const QString &label, int minimum, int maximum, int &value);

    GLWidget *m_view;
    Facet *m_facet;
    int m_patchSet;
    int m_windowIndex;
    QString m_baseTitle;
    bool m_savedElsewhere = false;
};
