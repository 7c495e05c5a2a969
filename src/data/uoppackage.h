#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

// A read-only view of one UOP package: a header, then a chain of tables whose
// entries name (by hash) the stored data of one inner file each, plain or
// zlib-compressed. Opening reads the header and the tables only; entries are
// read on demand.
//
// Nothing read from the file is trusted: the table chain is followed only while
// each table lies inside the file and was not seen before, and an entry whose
// offsets or lengths do not fit the file, whose unpacked length is implausible
// or whose zlib stream does not inflate to exactly that length reads as missing,
// with one line on standard error.
class UopPackage
{
public:
    static constexpr qint32 Magic = 0x0050594D;
    static constexpr qint32 MaxVersion = 5;
    static constexpr quint32 Signature = 0xFD23EC43;
    static constexpr int HeaderBytes = 28;
    static constexpr int TableHeaderBytes = 12;
    static constexpr int EntryBytes = 34;
    // Larger inner files are taken as damaged data.
    static constexpr qint64 MaxUnpackedLength = 64 * 1024 * 1024;

    enum Compression : quint16 { None = 0, Zlib = 1 };

    UopPackage();
    ~UopPackage();
    UopPackage(const UopPackage &) = delete;
    UopPackage &operator=(const UopPackage &) = delete;

    // Jenkins' lookup3 hashlittle2 over the lower-cased name with both seeds 0,
    // as the packages store it: (b << 32) | c of the final state.
    static quint64 hashName(QByteArrayView name);
    // True when the file starts with a package's magic number, whatever its name.
    static bool isPackage(const QString &path);

    // Reads and checks the header and every table; false (with the reason in
    // error) when the file cannot be read or is not a package this reader knows.
    bool open(const QString &path, QString *error = nullptr);
    bool isOpen() const { return m_file != nullptr; }
    QString path() const { return m_path; }
    void close();

    bool contains(quint64 hash) const { return m_entries.contains(hash); }
    // -1 when the entry is absent or does not fit the file.
    qint64 unpackedLength(quint64 hash) const;
    // The whole entry, inflated when compressed.
    bool read(quint64 hash, QByteArray &out) const;
    // length bytes from offset into the unpacked entry.
    bool readRange(quint64 hash, qint64 offset, qint64 length, QByteArray &out) const;
    QList<quint64> hashes() const { return m_order; }
    // Where an uncompressed entry's data starts in the file and the checksum
    // stored for it, for copying the entry unchanged; false when the entry is
    // absent, compressed or does not fit the file.
    bool storedData(quint64 hash, qint64 &position, quint32 &checksum) const;

private:
    struct Entry {
        qint64 dataOffset = 0;
        qint32 headerLength = 0;
        qint32 storedLength = 0;
        qint32 unpackedLength = 0;
        quint32 checksum = 0;
        quint16 compression = None;
    };

    bool fits(const Entry &entry) const;
    bool fail(quint64 hash, const char *why) const;
    bool readStored(const Entry &entry, qint64 offset, qint64 length, QByteArray &out) const;

    QString m_path;
    std::unique_ptr<QFile> m_file;
    qint64 m_fileSize = 0;
    QHash<quint64, Entry> m_entries;
    QList<quint64> m_order;
};
