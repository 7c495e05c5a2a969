#pragma once

#include <QtGlobal>

// The tile data flag bits of the game that the sample world uses.
namespace TileFlags {
constexpr quint32 Background = 0x00000001;
constexpr quint32 Transparent = 0x00000004;
constexpr quint32 Wall = 0x00000010;
constexpr quint32 Impassable = 0x00000040;
constexpr quint32 Wet = 0x00000080;
constexpr quint32 Surface = 0x00000200;
constexpr quint32 Bridge = 0x00000400;
constexpr quint32 Window = 0x00001000;
constexpr quint32 NoShoot = 0x00002000;
constexpr quint32 Foliage = 0x00020000;
constexpr quint32 PartialHue = 0x00040000;
constexpr quint32 Container = 0x00200000;
constexpr quint32 LightSource = 0x00800000;
constexpr quint32 Roof = 0x10000000;
constexpr quint32 Door = 0x20000000;
}
