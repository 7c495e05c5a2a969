#pragma once

#include "view/placement.h"

#include <QPoint>

class PasteBuffer;

// The paste buffer a paste, a drag or a paint shows at the hover cell: each
// of its tiles is drawn in the cell it would land in, at the altitude placing
// would give it (the frame fills in the destination height).
struct ScenePreview {
    const PasteBuffer *buffer = nullptr;
    QPoint hoverCell;
    Placement placement;
    // Drawn see-through and left out of the pick lists.
    bool translucent = true;
};
