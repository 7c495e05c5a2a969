#pragma once

#include "data/tilekind.h"
#include "view/pastebuffer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QMimeData;
class TileData;
class TileGroup;

// Clipboard and drag codec of tile groups. The bytes under "qx/statics" or
// "qx/terrain" are QDataStream strings (little-endian): the version "1.0",
// the reference text x:y:z, then one tile text form per tile. Decoding takes
// data that any application may have put there: anything not well formed
// gives an empty buffer.
class MimeMgr : public QObject
{
    Q_OBJECT

public:
    // Longest string a well-formed payload holds, in bytes (a tile text form
    // is at most 41 characters).
    static constexpr quint32 MaxStringBytes = 256;
    // Larger payloads are refused without being parsed.
    static constexpr qsizetype MaxPayloadBytes = 16 * 1024 * 1024;

    // More tiles in one cell than this is not a group anyone copied, and
    // would make placing it (and selecting what was placed) crawl.
    static constexpr qsizetype MaxTilesPerCell = 1024;

    // Why tile data cannot be pasted.
    enum class Refusal { None, Malformed, TooLarge, CrowdedCell };
    Q_ENUM(Refusal)

    explicit MimeMgr(const TileData *tileData, QObject *parent = nullptr);

    // "qx/terrain" for terrain, "qx/statics" for statics.
    static QString mimeType(TileKind kind);
    static QByteArray encodeBytes(const TileGroup &group);
    // What the user is told when data is refused.
    static QString refusalText(Refusal refusal);

    // The caller owns the result until it hands it to the clipboard or a
    // drag. Null when decoding would refuse the group, so that nothing this
    // editor puts on the clipboard fails to paste; refusal says why.
    QMimeData *encode(TileKind kind, const TileGroup &group, Refusal *refusal = nullptr) const;
    bool hasFormat(TileKind kind, const QMimeData *mime) const;
    // The references are set only when the data is well formed; refusal
    // tells why data gave an empty buffer.
    PasteBuffer decode(TileKind kind, const QMimeData *mime, int &referenceX, int &referenceY,
                       qint16 &referenceZ, Refusal *refusal = nullptr) const;
    // Decoding takes time linear in the payload; the last payload decoded
    // is remembered, so the same data (a drag entering the view again, a
    // second paste) is not decoded again.
    PasteBuffer decodeBytes(TileKind kind, const QByteArray &bytes, int &referenceX, int &referenceY,
                            qint16 &referenceZ, Refusal *refusal = nullptr) const;

    // How many payloads have been parsed since creation, for measuring.
    qint64 payloadsParsed() const { return m_payloadsParsed; }

private:
    struct Decoded {
        PasteBuffer buffer;
        int referenceX = 0;
        int referenceY = 0;
        qint16 referenceZ = 0;
        Refusal refusal = Refusal::Malformed;
    };
    Decoded parse(TileKind kind, const QByteArray &bytes) const;

    const TileData *m_tileData;
    mutable TileKind m_lastKind = TileKind::None;
    mutable QByteArray m_lastBytes;
    mutable Decoded m_last;
    mutable qint64 m_payloadsParsed = 0;
};
