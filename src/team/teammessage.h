#pragma once

#include "team/editstep.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One message of the team editing protocol, as one binary WebSocket frame:
// a type byte, then the type's fields in big-endian order. Each type has a
// size limit, and decode() refuses a frame over it, a frame of the other
// side's types, a field out of range and a frame with bytes left over, so a
// peer can never make the other side allocate or trust more than the type
// allows.
class TeamMessage
{
public:
    static constexpr quint16 ProtocolVersion = 1;
    static constexpr quint32 Magic = 0x54534E31; // "TSN1"
    static constexpr int MaxStepEntries = 20000;
    static constexpr int MaxFetchBlocks = 4096;
    static constexpr int MaxUsers = 1000;
    static constexpr int MaxNameBytes = 64;
    static constexpr int MaxPasswordBytes = 1024;
    static constexpr int MaxTextBytes = 4096;
    // What the blocks of one fetch may inflate to.
    static constexpr qint64 MaxBlockPayload = 64 * 1024 * 1024;

    enum class Type : quint8 {
        // Client to server.
        Hello = 1,
        Login = 2,
        OpenFacet = 3,
        FetchBlocks = 4,
        SendStep = 5,
        Position = 6,
        SaveNow = 7,
        // Server to client.
        Welcome = 64,
        LoginResult = 65,
        FacetOpened = 66,
        Blocks = 67,
        StepAccepted = 68,
        StepRejected = 69,
        OthersStep = 70,
        UserList = 71,
        Notice = 72,
    };
    enum class Role : quint8 { None = 0, View = 1, Edit = 2, Admin = 3 };

    struct Block {
        qint32 number = 0;
        QByteArray mapBytes;
        QByteArray staticsBytes;
        bool operator==(const Block &other) const = default;
    };
    struct User {
        QString name;
        qint32 facet = -1;
        qint32 x = 0;
        qint32 y = 0;
        bool operator==(const User &other) const = default;
    };

    Type type = Type::Hello;
    quint32 magic = Magic;          // Hello
    quint16 version = ProtocolVersion; // Hello, Welcome
    QString name;                   // Login: user; OthersStep: author
    QString password;               // Login
    QByteArray clientKey;           // Login: 16 bytes naming the client across reconnections
    bool ok = false;                // LoginResult, FacetOpened
    Role role = Role::None;         // LoginResult
    QString text;                   // LoginResult, FacetOpened, StepRejected, Notice: what happened
    qint32 facet = 0;               // OpenFacet, FacetOpened, Position: a facet's window index
    qint32 blockWidth = 0;          // FacetOpened
    qint32 blockHeight = 0;         // FacetOpened
    QList<qint32> blockNumbers;     // FetchBlocks
    QList<Block> blocks;            // Blocks
    quint32 clientSeq = 0;          // SendStep, StepAccepted, StepRejected
    quint64 serverSeq = 0;          // StepAccepted, OthersStep
    EditStep step;                  // SendStep, OthersStep
    qint32 x = 0;                   // Position
    qint32 y = 0;                   // Position
    QList<User> users;              // UserList

    static bool isClientType(Type type);
    // The largest frame of a type.
    static qint64 sizeLimit(Type type);
    // The largest frame a side receives: the transport refuses bigger ones
    // before they are buffered.
    static qint64 largestFrom(bool client);

    QByteArray encode() const;
    // fromClient tells which side sent the frame. Nothing, and error set,
    // when the frame is not a valid message of that side.
    static std::optional<TeamMessage> decode(const QByteArray &frame, bool fromClient, QString *error);
};
