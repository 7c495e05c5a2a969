#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class Art;
class Facet;
class GLScroll;
class QMdiArea;
class TexMgr;
class TileData;

// The main window's facet windows, at most one per window index (0 Felucca,
// 1 Trammel, 2 Ilshenar, 3 Malas, 4 Tokuno Islands, 5 Ter Mur), and the start
// positions: where each facet was last viewed and which windows were open at
// the last exit, kept in the setting "StartPositions" as ";"-ended entries of
// "open,x,y" (an entry may be empty): five, and a sixth for Ter Mur once it
// has one, so settings of earlier versions read the same both ways.
class FacetWindows : public QObject
{
    Q_OBJECT

public:
    static constexpr int Count = 6;
    // The facets by slot: maps 0, 2, 3, 4, 5 and 1. Slot 5 is empty where map 1
    // has no files of its own; Trammel is then map 0's second patch set.
    static constexpr int FacetCount = 6;
    static constexpr int MapIndexes[FacetCount] = {0, 2, 3, 4, 5, 1};
    static constexpr int TrammelSlot = 5;

    FacetWindows(QMdiArea *workspace, Art *art, TileData *tileData, TexMgr *textures,
                 Facet *const facets[FacetCount], QObject *parent = nullptr);

    static QString title(int index);
    // The facet slot and patch set a window index shows; -1 for an index
    // outside 0-5.
    static int facetSlot(int index, Facet *const facets[FacetCount], int *patchSet = nullptr);

    GLScroll *window(int index) const;
    // The facet window of the workspace's active sub-window, if any.
    GLScroll *activeWindow() const;
    // The open window with the lowest index, if any.
    GLScroll *firstWindow() const;

    // Activates the window of index, or creates, positions and shows it in the
    // workspace; nullptr for an index outside 0-5.
    GLScroll *open(int index);
    // Schedules the window of index for deletion and forgets it; the window
    // is still inside its own close handling when this runs.
    void forget(int index);

    void readStartPositions(const QString &text);
    QString startPositionsText() const;
    bool hasStartPosition(int index) const;
    QPoint startPosition(int index) const;
    void setStartPosition(int index, QPoint position);
    bool wasOpenAtExit(int index) const;

signals:
    // A new window exists and is connected to its start position; the main
    // window connects it further before it is shown.
    void created(int index, GLScroll *window);

private:
    static bool validIndex(int index) { return index >= 0 && index < Count; }

    QMdiArea *m_workspace;
    Art *m_art;
    TileData *m_tileData;
    TexMgr *m_textures;
    Facet *m_facets[FacetCount];
    GLScroll *m_windows[Count] = {};
    bool m_known[Count] = {};
    QPoint m_positions[Count];
    bool m_openAtExit[Count] = {};
};
