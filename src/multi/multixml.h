#pragma once

#include <QMap>
#include <QString>

// Reads "multi.xml": display names of multi numbers (`Multi` elements inside
// `multiset` elements) and the `MultiVisible` switch. The file is optional and
// written by hand, so anything missing or malformed simply names nothing.
class MultiXml
{
public:
    // A hand-written catalogue is a few hundred kilobytes and a few levels
    // deep; larger or deeper files are not parsed.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
    static constexpr int MaxDepth = 64;
    static constexpr int MaxElements = 250000;
    static constexpr int MaxAttributeLength = 1024;
    // Each `multiset` reads every `Multi` below it, so sets inside sets
    // multiply the work.
    static constexpr int MaxSetNesting = 4;

    // Reads path; false (no names, switch off) when the file is missing, not
    // well-formed XML or beyond the limits above. A file beyond the limits
    // is reported on standard error.
    bool load(const QString &path);

    // Multi number to name; the first name of a number in document order wins.
    const QMap<int, QString> &names() const { return m_names; }
    bool multiVisible() const { return m_multiVisible; }

    // The multi number of an `Index` attribute: "0x"/"0X" followed by
    // hexadecimal digits, else decimal; 0 when it does not parse.
    static int parseIndex(const QString &text);

private:
    QMap<int, QString> m_names;
    bool m_multiVisible = false;
};
