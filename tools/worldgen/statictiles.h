#pragma once

#include <QList>
#include <QString>

// The static (item) id layout of the sample world and the tile data of each.
// Ids start at 0x10 and are grouped by what they are; ids 0 and 1 stay
// empty because the editor never draws them.
class StaticTiles
{
public:
    enum Id : quint16 {
        OakTree = 0x10, PineTree, BirchTree, DeadTree, PalmTree, SnowPine,
        Bush = 0x18, FlowerBush, Fern, Flowers, Reeds, LilyPad,
        SmallRock = 0x20, LargeRock, Boulders, Stump,
        StoneWallX = 0x28, StoneWallY, StoneWallCorner, StoneWindowX, StoneWindowY,
        StoneDoorwayX, StoneDoorwayY, StonePost,
        WoodWallX = 0x30, WoodWallY, WoodWallCorner, WoodWindowX, WoodWindowY,
        WoodFloor = 0x38, StoneFloor, TileFloor,
        RoofN = 0x40, RoofE, RoofS, RoofW, RoofRidgeX, RoofRidgeY, RoofPeak,
        FenceX = 0x48, FenceY, FenceCorner, FenceGateX,
        DoorWoodX = 0x50, DoorWoodY, DoorIronX, DoorIronY,
        LampPost = 0x58, WallTorch, Lantern, Campfire,
        SignPost = 0x60, HangingSign, Banner,
        HullDeck = 0x68, HullBow, HullStern, Mast, Tiller, HullSideX,
        Well = 0x70, Barrel, Crate, Table, Chair, Anvil, Battlement,
    };

    struct Info {
        quint16 id;
        const char *name;
        quint32 flags;
        qint8 height;
    };

    static const QList<Info> &all();
    static const Info *find(int id);
};
