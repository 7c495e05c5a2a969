#pragma once

#include "palette/palettetile.h"

#include <QList>
#include <QString>

// One category of the palette as read from "palette.xml": its name, its
// entries in file order and its sub-categories.
struct PaletteGroup {
    QString name;
    QList<PaletteTile> tiles;
    QList<PaletteGroup> groups;
};
