/*
 * Holds the tile data for every static id of the sample world in one table and looks entries up by
 * id. all() builds the table once, on its first call, and each later call returns that same list.
 * find() searches the list and returns a pointer into it, so its results stay valid for as long as
 * the program runs.
 */
#include "statictiles.h"

#include "tileflags.h"

using namespace TileFlags;

const QList<StaticTiles::Info> &StaticTiles::all()
{
    // A function-local static is built only once, and C++ makes that first construction
    // thread-safe. Each entry holds the id, display name, TileFlags bits and height. Several ids
    // share one name (three are "stone wall"), so the name is not a key. Ids missing from this
    // list, such as 0x16 between SnowPine and Bush, have no data.
    static const QList<Info> list = {
        {OakTree, "oak tree", Impassable | Foliage, 20},
        {PineTree, "pine tree", Impassable | Foliage, 20},
        {BirchTree, "birch tree", Impassable | Foliage, 20},
        {DeadTree, "dead tree", Impassable, 20},
        {PalmTree, "palm tree", Impassable | Foliage, 20},
        {SnowPine, "snowy pine", Impassable | Foliage, 20},
        {Bush, "bush", Foliage, 5},
        {FlowerBush, "flowering bush", Foliage | PartialHue, 5},
        {Fern, "fern", Background | Foliage, 0},
        {Flowers, "flowers", Background | PartialHue, 0},
        {Reeds, "reeds", Background | Wet | Foliage, 2},
        {LilyPad, "lily pad", Background | Wet, 0},
        {SmallRock, "small rock", Background, 0},
        {LargeRock, "large rock", Impassable, 8},
        {Boulders, "boulders", Impassable, 12},
        {Stump, "stump", Impassable, 3},
        {StoneWallX, "stone wall", Wall | Impassable | NoShoot, 20},
        {StoneWallY, "stone wall", Wall | Impassable | NoShoot, 20},
        {StoneWallCorner, "stone wall", Wall | Impassable | NoShoot, 20},
        {StoneWindowX, "stone window", Wall | Window | Impassable, 20},
        {StoneWindowY, "stone window", Wall | Window | Impassable, 20},
        {StoneDoorwayX, "stone doorway", Wall, 20},
        {StoneDoorwayY, "stone doorway", Wall, 20},
        {StonePost, "stone post", Wall | Impassable, 20},
        {WoodWallX, "wooden wall", Wall | Impassable | NoShoot, 20},
        {WoodWallY, "wooden wall", Wall | Impassable | NoShoot, 20},
        {WoodWallCorner, "wooden wall", Wall | Impassable | NoShoot, 20},
        {WoodWindowX, "wooden window", Wall | Window | Impassable, 20},
        {WoodWindowY, "wooden window", Wall | Window | Impassable, 20},
        {WoodFloor, "wooden floor", Background | Surface, 0},
        {StoneFloor, "stone floor", Background | Surface, 0},
        {TileFloor, "tiled floor", Background | Surface | PartialHue, 0},
        {RoofN, "roof", Roof | Impassable, 3},
        {RoofE, "roof", Roof | Impassable, 3},
        {RoofS, "roof", Roof | Impassable, 3},
        {RoofW, "roof", Roof | Impassable, 3},
        {RoofRidgeX, "roof ridge", Roof | Impassable, 3},
        {RoofRidgeY, "roof ridge", Roof | Impassable, 3},
        {RoofPeak, "roof peak", Roof | Impassable, 6},
        {FenceX, "fence", Impassable | Transparent, 8},
        {FenceY, "fence", Impassable | Transparent, 8},
        {FenceCorner, "fence post", Impassable, 8},
        {FenceGateX, "gate", Door | Transparent, 8},
        {DoorWoodX, "wooden door", Door | Impassable, 20},
        {DoorWoodY, "wooden door", Door | Impassable, 20},
        {DoorIronX, "iron door", Door | Impassable | PartialHue, 20},
        {DoorIronY, "iron door", Door | Impassable | PartialHue, 20},
        {LampPost, "lamp post", Impassable | LightSource, 12},
        {WallTorch, "wall torch", LightSource, 3},
        {Lantern, "lantern", LightSource, 2},
        {Campfire, "campfire", Background | LightSource, 2},
        {SignPost, "sign post", Impassable, 10},
        {HangingSign, "hanging sign", PartialHue, 4},
        {Banner, "banner", PartialHue, 8},
        {HullDeck, "deck", Background | Surface | Bridge, 0},
        {HullBow, "bow", Impassable, 6},
        {HullStern, "stern", Impassable, 6},
        {Mast, "mast", Impassable, 30},
        {Tiller, "tiller", Impassable, 4},
        {HullSideX, "hull", Impassable, 6},
        {Well, "well", Impassable, 10},
        {Barrel, "barrel", Impassable | Container | PartialHue, 5},
        {Crate, "crate", Impassable | Container | Surface, 4},
        {Table, "table", Impassable | Surface, 4},
        {Chair, "chair", 0, 3},
        {Anvil, "anvil", Impassable | Surface, 3},
        {Battlement, "battlement", Wall | Impassable, 5},
    };
    return list;
}

const StaticTiles::Info *StaticTiles::find(int id)
{
    // This is a linear scan in list order, so if an id were listed twice, the first entry would
    // win. The returned address points into the static list and is never freed.
    for (const Info &info : all()) {
        if (info.id == id)
            return &info;
    }
    // Any id absent from the table, for example 0 or 0x16, ends up here. Callers must check for
    // null.
    return nullptr;
}
