#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

// Builds a UOP package (version 5): the header, then tables of TableCapacity
// slots, each followed by the data of its entries. Entries keep the order they
// were added in; checksums are Adler-32 of the stored bytes.
class UopPackageWriter
{
public:
    static constexpr int TableCapacity = 100;

    // Hashes the name (see UopPackage::hashName); compress stores it as zlib.
    void addEntry(const QByteArray &name, const QByteArray &data, bool compress = false);
    int entryCount() const { return int(m_entries.size()); }

    bool write(QIODevice &out) const;

private:
    struct Entry {
        quint64 hash = 0;
        QByteArray stored;
        qint32 unpackedLength = 0;
        bool compressed = false;
    };

    QList<Entry> m_entries;
};
