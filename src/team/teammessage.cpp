/*
 * Turns team protocol messages into binary frames and back, using QDataStream's default big-endian
 * order. encode() writes the type byte and then that type's fields. decode() first refuses an
 * empty frame, a type that is unknown or belongs to the other side, and a frame over its type's
 * size limit. It then reads the fields through a Reader whose first failure sticks, and accepts
 * the message only when every byte was consumed. Text travels with a 16-bit byte length and byte
 * arrays with a 32-bit one; fetched blocks are serialized apart, deflated with zlib, prefixed with
 * their raw size and inflated back to exactly that size.
 */
#include "team/teammessage.h"

#include "facet/mapblock.h"

#include <QDataStream>
#include <QIODevice>

#include <zlib.h>

#include <limits>

namespace {

using Type = TeamMessage::Type;

// Facet indices run 0 to 5 in OpenFacet and FacetOpened; Position and UserList also accept -1.
constexpr int MaxFacets = 6;

// Cuts the UTF-8 bytes to maxBytes so the peer's text(maxBytes) accepts the length; the length
// goes out as 16 bits, which every maxBytes used here fits.
void writeText(QDataStream &out, const QString &text, int maxBytes)
{
    const QByteArray utf8 = text.toUtf8().left(maxBytes);
    out << quint16(utf8.size());
    out.writeRawData(utf8.constData(), int(utf8.size()));
}

// Pairs with Reader::bytes: a 32-bit length, then the bytes themselves.
void writeBytes(QDataStream &out, const QByteArray &bytes)
{
    out << quint32(bytes.size());
    out.writeRawData(bytes.constData(), int(bytes.size()));
}

QByteArray deflated(const QByteArray &raw)
{
    // compressBound is zlib's worst case for this input, so compress2 never runs out of room; it
    // stores the real packed size back in size and the buffer is cut to it. A failure yields an
    // empty array.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
                  uLong(raw.size()), Z_BEST_SPEED)
        != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

// Inflates exactly rawSize bytes; nothing for a stream that is damaged or
// holds more or less than that.
std::optional<QByteArray> inflated(const QByteArray &packed, quint32 rawSize)
{
    // The buffer is exactly rawSize, which the caller has already bounded. uncompress2 reports how
    // many bytes it wrote and how many it consumed; requiring both to match rejects a stream that
    // inflates short, would inflate long, or has bytes after its end.
    QByteArray out(qsizetype(rawSize), Qt::Uninitialized);
    uLongf size = rawSize;
    uLong sourceSize = uLong(packed.size());
    const int result = uncompress2(reinterpret_cast<Bytef *>(out.data()), &size,
                                   reinterpret_cast<const Bytef *>(packed.constData()), &sourceSize);
    if (result != Z_OK || size != rawSize || sourceSize != uLong(packed.size()))
        return std::nullopt;
    return out;
}

// Reads fields of one frame; every read checks that the bytes are there and
// that the value lies in range, and the first failure sticks.
class Reader
{
public:
    // skip: the bytes before the first field.
    Reader(const QByteArray &frame, int skip)
        : m_frame(frame)
        , m_in(frame)
    {
        // Skips the type byte when decoding a frame, and nothing for the inflated block buffer.
        m_in.skipRawData(skip);
    }

    template <typename T>
    T number()
    {
        T value{};
        // A short read changes the stream status, which fails the reader; the returned value is
        // then not to be trusted.
        m_in >> value;
        if (m_in.status() != QDataStream::Ok)
            m_ok = false;
        return value;
    }

    template <typename T>
    T ranged(T low, T high)
    {
        const T value = number<T>();
        // Both bounds are inclusive; an out-of-range value is still returned, but the reader has
        // failed.
        if (value < low || value > high)
            m_ok = false;
        return value;
    }

    QByteArray raw(qint64 size)
    {
        // Checking the length against the bytes left before allocating means a forged length can
        // never allocate more than the frame holds; once failed, every later read returns empty.
        if (!m_ok || size < 0 || size > remaining()) {
            m_ok = false;
            return {};
        }
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (m_in.readRawData(bytes.data(), int(size)) != size)
            m_ok = false;
        return bytes;
    }

    QString text(int maxBytes)
    {
        const quint16 size = number<quint16>();
        // An over-long length fails the reader, and raw() then reads nothing.
        if (size > maxBytes)
            m_ok = false;
        return QString::fromUtf8(raw(size));
    }

    QByteArray bytes(qint64 maxBytes)
    {
        const quint32 size = number<quint32>();
        // As text(), but with a 32-bit length.
        if (size > maxBytes)
            m_ok = false;
        return raw(size);
    }

    qint64 remaining() const { return m_frame.size() - m_in.device()->pos(); }
    void fail() { m_ok = false; }
    bool ok() const { return m_ok; }
    // The final test of a frame: false after any failure and also when unread bytes remain, so
    // trailing bytes refuse the frame.
    bool atEnd() const { return m_ok && remaining() == 0; }

private:
    // Only measures the bytes left, but it is a reference, so the frame must outlive the Reader.
    const QByteArray &m_frame;
    QDataStream m_in;
    bool m_ok = true;
};

QByteArray encodeBlocks(const QList<TeamMessage::Block> &blocks)
{
    // Inner layout: a 32-bit count, then per block its number, MapBlock::MapBytes map bytes and
    // the statics with a 32-bit length. With no blocks this is just the 4-byte count, which is
    // decodeBlocks' lower bound.
    QByteArray raw;
    QDataStream out(&raw, QIODevice::WriteOnly);
    out << quint32(blocks.size());
    for (const TeamMessage::Block &block : blocks) {
        out << block.number;
        out.writeRawData(block.mapBytes.left(MapBlock::MapBytes).constData(), MapBlock::MapBytes);
        writeBytes(out, block.staticsBytes);
    }
    QByteArray frame;
    QDataStream packed(&frame, QIODevice::WriteOnly);
    // Outer layout: the raw size, then the packed bytes with their own length, so the reader can
    // allocate the inflated buffer up front and check it fills exactly.
    packed << quint32(raw.size());
    writeBytes(packed, deflated(raw));
    return frame;
}

bool decodeBlocks(Reader &in, QList<TeamMessage::Block> &blocks)
{
    // 4 is the count field alone; the upper bound caps what inflated() allocates at
    // MaxBlockPayload.
    const quint32 rawSize = in.ranged<quint32>(4, quint32(TeamMessage::MaxBlockPayload));
    const QByteArray packed = in.bytes(TeamMessage::sizeLimit(Type::Blocks));
    if (!in.ok())
        return false;
    const std::optional<QByteArray> raw = inflated(packed, rawSize);
    if (!raw)
        return false;
    // A second Reader over the inflated bytes applies the same sticky checks to the block records.
    Reader blockIn(*raw, 0);
    const quint32 count = blockIn.ranged<quint32>(0, TeamMessage::MaxFetchBlocks);
    // The loop stops at the first failure; a partly read block is still appended, but the false
    // return makes decode refuse the whole frame.
    for (quint32 i = 0; i < count && blockIn.ok(); ++i) {
        TeamMessage::Block block;
        block.number = blockIn.ranged<qint32>(0, std::numeric_limits<qint32>::max());
        block.mapBytes = blockIn.raw(MapBlock::MapBytes);
        block.staticsBytes = blockIn.bytes(TeamMessage::MaxBlockPayload);
        // A trailing partial statics record fails the reader.
        if (block.staticsBytes.size() % MapBlock::StaticRecordBytes != 0)
            blockIn.fail();
        blocks.append(block);
    }
    // Leftover inflated bytes after the last block fail as well; the outer reader's end is left
    // for decode to test.
    return blockIn.atEnd();
}

} // namespace

bool TeamMessage::isClientType(Type type)
{
    // Client types are numbered below Welcome (64) and server types from it up. Byte values no
    // enumerator names, such as 0 or 8, also count as client here; decode refuses them through
    // their zero size limit.
    return quint8(type) < quint8(Type::Welcome);
}

qint64 TeamMessage::sizeLimit(Type type)
{
    // A step travels as writeBytes' 32-bit length plus an encoded step of at most 4 + 17 bytes per
    // entry, the bound decode passes to Reader::bytes. Every limit counts the type byte: SendStep
    // is 1 + 4 + (4 + 4 + 20000 * 17) = 340013 bytes, Login 1 + 2 + 64 + 2 + 1024 + 16 = 1109.
    constexpr qint64 StepBytes = 4 + 4 + qint64(MaxStepEntries) * 17;
    switch (type) {
    case Type::Hello:
        return 16;
    case Type::Login:
        return 1 + 2 + MaxNameBytes + 2 + MaxPasswordBytes + 16;
    case Type::OpenFacet:
    case Type::Position:
    case Type::StepAccepted:
        return 16;
    case Type::FetchBlocks:
        return 1 + 4 + 4 * qint64(MaxFetchBlocks);
    case Type::SendStep:
        return 1 + 4 + StepBytes;
    case Type::SaveNow:
        return 1;
    case Type::Welcome:
        return 8;
    case Type::LoginResult:
    case Type::FacetOpened:
    case Type::StepRejected:
    case Type::Notice:
        return 64 + MaxTextBytes;
    case Type::Blocks:
        return 32 * 1024 * 1024;
    case Type::OthersStep:
        return 1 + 8 + 2 + MaxNameBytes + StepBytes;
    case Type::UserList:
        return 1 + 4 + qint64(MaxUsers) * (2 + MaxNameBytes + 12);
    }
    // Reached for byte values no enumerator names; decode treats 0 as an unknown type.
    return 0;
}

qint64 TeamMessage::largestFrom(bool client)
{
    // client true means frames a client sends, so a server caps incoming frames at the SendStep
    // limit and a client at the Blocks limit of 32 MiB.
    return client ? sizeLimit(Type::SendStep) : sizeLimit(Type::Blocks);
}

QByteArray TeamMessage::encode() const
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    // The type byte opens every frame; decode's Reader skips exactly this one byte.
    out << quint8(type);
    switch (type) {
    case Type::Hello:
        out << magic << version;
        break;
    case Type::Login:
        writeText(out, name, MaxNameBytes);
        writeText(out, password, MaxPasswordBytes);
        // The key is padded with zero bytes or cut so exactly the 16 bytes decode reads go out.
        out.writeRawData(clientKey.leftJustified(16, '\0', true).constData(), 16);
        break;
    case Type::OpenFacet:
        out << facet;
        break;
    case Type::FetchBlocks:
        out << quint32(blockNumbers.size());
        for (qint32 number : blockNumbers)
            out << number;
        break;
    case Type::SendStep:
        out << clientSeq;
        writeBytes(out, step.encode());
        break;
    case Type::Position:
        out << facet << x << y;
        break;
    case Type::SaveNow:
        break;
    case Type::Welcome:
        out << version;
        break;
    case Type::LoginResult:
        // Flags and roles go out as single bytes; decode accepts only 0 or 1 and roles up to
        // Admin.
        out << quint8(ok) << quint8(role);
        writeText(out, text, MaxTextBytes);
        break;
    case Type::FacetOpened:
        out << quint8(ok) << facet << blockWidth << blockHeight;
        writeText(out, text, MaxTextBytes);
        break;
    case Type::Blocks:
        // encodeBlocks builds the whole body itself, so it is appended after the type byte rather
        // than written through the stream.
        frame.append(encodeBlocks(blocks));
        break;
    case Type::StepAccepted:
        out << clientSeq << serverSeq;
        break;
    case Type::StepRejected:
        out << clientSeq;
        writeText(out, text, MaxTextBytes);
        break;
    case Type::OthersStep:
        out << serverSeq;
        writeText(out, name, MaxNameBytes);
        writeBytes(out, step.encode());
        break;
    case Type::UserList:
        out << quint32(users.size());
        for (const User &user : users) {
            writeText(out, user.name, MaxNameBytes);
            out << user.facet << user.x << user.y;
        }
        break;
    case Type::Notice:
        writeText(out, text, MaxTextBytes);
        break;
    }
    return frame;
}

std::optional<TeamMessage> TeamMessage::decode(const QByteArray &frame, bool fromClient, QString *error)
{
    // Sets error only when the caller passed one, and always yields no message.
    auto refuse = [error](const QString &text) -> std::optional<TeamMessage> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (frame.isEmpty())
        return refuse(QStringLiteral("empty message"));
    const auto type = Type(quint8(frame.at(0)));
    const qint64 limit = sizeLimit(type);
    // A type from the wrong side is refused like an unknown one.
    if (limit == 0 || isClientType(type) != fromClient)
        return refuse(QStringLiteral("unknown message type %1").arg(quint8(frame.at(0))));
    // The size test comes before any field is read, so nothing is allocated for an oversized
    // frame.
    if (frame.size() > limit)
        return refuse(QStringLiteral("message of type %1 over its size limit").arg(quint8(type)));

    TeamMessage m;
    m.type = type;
    Reader in(frame, 1);
    switch (type) {
    case Type::Hello:
        m.magic = in.number<quint32>();
        m.version = in.number<quint16>();
        // Only the magic is checked; the version is passed on as read.
        if (m.magic != Magic)
            in.fail();
        break;
    case Type::Login:
        m.name = in.text(MaxNameBytes);
        m.password = in.text(MaxPasswordBytes);
        m.clientKey = in.raw(16);
        break;
    case Type::OpenFacet:
        m.facet = in.ranged<qint32>(0, MaxFacets - 1);
        break;
    case Type::FetchBlocks: {
        // A fetch must name at least one block and at most MaxFetchBlocks.
        const quint32 count = in.ranged<quint32>(1, MaxFetchBlocks);
        for (quint32 i = 0; i < count && in.ok(); ++i)
            m.blockNumbers.append(in.ranged<qint32>(0, std::numeric_limits<qint32>::max()));
        break;
    }
    case Type::SendStep:
    case Type::OthersStep: {
        if (type == Type::SendStep)
            m.clientSeq = in.number<quint32>();
        else {
            m.serverSeq = in.number<quint64>();
            m.name = in.text(MaxNameBytes);
        }
        // The step bytes get the same bound sizeLimit assumes and EditStep::decode is held to
        // MaxStepEntries; a step that fails to decode or has no entries fails the frame.
        const QByteArray stepBytes = in.bytes(4 + qint64(MaxStepEntries) * 17);
        const std::optional<EditStep> step = EditStep::decode(stepBytes, MaxStepEntries);
        if (!step || step->entries.isEmpty())
            in.fail();
        else
            m.step = *step;
        break;
    }
    case Type::Position:
        // Unlike OpenFacet, -1 is accepted; coordinates must not be negative.
        m.facet = in.ranged<qint32>(-1, MaxFacets - 1);
        m.x = in.ranged<qint32>(0, std::numeric_limits<qint32>::max());
        m.y = in.ranged<qint32>(0, std::numeric_limits<qint32>::max());
        break;
    case Type::SaveNow:
        break;
    case Type::Welcome:
        m.version = in.number<quint16>();
        break;
    case Type::LoginResult:
        m.ok = in.ranged<quint8>(0, 1);
        m.role = Role(in.ranged<quint8>(0, quint8(Role::Admin)));
        m.text = in.text(MaxTextBytes);
        break;
    case Type::FacetOpened:
        m.ok = in.ranged<quint8>(0, 1);
        m.facet = in.ranged<qint32>(0, MaxFacets - 1);
        // Up to 65536 blocks each way; a successful reply must give both as nonzero, while a
        // refusal may carry zeros.
        m.blockWidth = in.ranged<qint32>(0, 1 << 16);
        m.blockHeight = in.ranged<qint32>(0, 1 << 16);
        m.text = in.text(MaxTextBytes);
        if (m.ok && (m.blockWidth == 0 || m.blockHeight == 0))
            in.fail();
        break;
    case Type::Blocks:
        if (!decodeBlocks(in, m.blocks))
            in.fail();
        break;
    case Type::StepAccepted:
        m.clientSeq = in.number<quint32>();
        m.serverSeq = in.number<quint64>();
        break;
    case Type::StepRejected:
        m.clientSeq = in.number<quint32>();
        m.text = in.text(MaxTextBytes);
        break;
    case Type::UserList: {
        const quint32 count = in.ranged<quint32>(0, MaxUsers);
        for (quint32 i = 0; i < count && in.ok(); ++i) {
            User user;
            user.name = in.text(MaxNameBytes);
            user.facet = in.ranged<qint32>(-1, MaxFacets - 1);
            // Unlike Position, user coordinates are not range-checked.
            user.x = in.number<qint32>();
            user.y = in.number<qint32>();
            m.users.append(user);
        }
        break;
    }
    case Type::Notice:
        m.text = in.text(MaxTextBytes);
        break;
    }
    // Refuses a frame whose reading failed anywhere or left bytes unread.
    if (!in.atEnd())
        return refuse(QStringLiteral("malformed message of type %1").arg(quint8(type)));
    return m;
}
