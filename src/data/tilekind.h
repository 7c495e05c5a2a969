#pragma once

#include <QtGlobal>

// What a tile is: the terrain of a cell or a static standing in it. The
// numbers are those the tile's text form, the clipboard's MIME data and the
// undo history carry, so they never change. None stands for no tile: a pick
// that hit nothing, a palette entry read outside both sections.
enum class TileKind : qint32 { None = -1, Terrain = 0, Static = 1 };
