#pragma once

#include <QMap>
#include <QString>

// Reads "multi.xml": display names of multi numbers (`Multi` elements inside
// `multiset` elements) and the `MultiVisible` switch. The file is optional and
// written by hand, so anything missing or malformed simply names nothing.
class MultiXml
{
public:
    // A hand-written catalogue is a few hundred kilobytes; larger files are
    // not parsed.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    // Reads path; false (no names, switch off) when the file is missing, too
    // large or not well-formed XML.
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
