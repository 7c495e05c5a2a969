#pragma once

#include <QByteArray>
#include <QList>

class BaseMap;
class QFile;
class SaveTransaction;

// Writes a full copy of a base map into a save transaction's work file, in
// the layout it was read from, with edited blocks replaced. Blocks come in
// order: runs of untouched ones are copied from the source, edited ones
// written from memory. A package keeps the entries of the one it replaces
// (BlocksPerEntry blocks each, the last one shorter), uncompressed. An entry
// without edits that the old package holds whole and uncompressed is copied
// unchanged inside the kernel, its stored checksum included; every other
// entry gets an Adler-32 checksum of its new bytes.
class BaseMapWriter
{
public:
    // edited: the numbers of the blocks that will be written, in order.
    BaseMapWriter(BaseMap &source, SaveTransaction &transaction, QFile *out, int totalBlocks,
                  const QList<int> &edited);

    // Names a package's entries after map mapIndex instead of the source's,
    // for a copy of one map written as another.
    void setMapIndex(int mapIndex) { m_mapIndex = mapIndex; }

    bool copy(int first, int count);
    bool write(const QByteArray &block);
    // Ends the file; false when anything failed (the transaction knows why).
    bool finish();

private:
    struct Entry {
        qint64 dataOffset = 0;
        qint32 length = 0;
        quint32 checksum = 0;
        // Where the old package keeps the same bytes, when they are copied unchanged.
        qint64 copiedFrom = -1;
    };

    bool start(const QList<int> &edited);
    bool reachCurrentEntry();
    bool append(const QByteArray &bytes);
    bool copyFromPackage(qint64 offset, qint64 length);

    BaseMap &m_source;
    SaveTransaction &m_transaction;
    QFile *m_out;
    int m_totalBlocks;
    int m_mapIndex;
    bool m_ok = true;
    // Package layout: the tables' positions and every entry's place and checksum.
    QList<qint64> m_tables;
    QList<Entry> m_entries;
    qint64 m_written = 0;
    int m_current = 0;
};
