/*
 * Applies the placement rules in priority order, clamping every branch through limit to -128 ..
 * 127.
 */
#include "view/placement.h"

#include "data/tile.h"

qint16 Placement::altitude(const Tile &t, int groundZ) const
{
    if (fixHeightOn)
        return limit(fixHeight);
    if (ctrl || (painting && paintKeepsHeight))
        return limit(groundZ);
    if (shift && !painting)
        return limit(t.z + sourceHeight);
    return limit(t.z + destinationHeight);
}
