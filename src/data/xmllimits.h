#pragma once

#include <QByteArray>
#include <QString>

// Streams an XML document from outside once, before a DOM is built from it.
// Building a DOM takes time that grows faster than the nesting depth and
// memory several times the text, so the document's size, nesting depth,
// element count, attributes per element and attribute lengths are checked
// first, together with well-formedness. The limits are set by the reader that uses the document.
class XmlLimits
{
public:
    enum Result { Accepted, Malformed, OverLimit };

    qint64 maxBytes = 16 * 1024 * 1024;
    int maxDepth = 64;
    int maxElements = 250000;
    int maxAttributeLength = 1024;
    int maxAttributes = 64;
    // Elements named nestedTag may stand inside each other at most
    // maxNested deep; no check while nestedTag is empty.
    QString nestedTag;
    int maxNested = 0;

    Result check(const QByteArray &xml);
    // Why the last check did not accept the document, starting with the line
    // where it stopped ("line 12: ..."); empty after Accepted.
    const QString &reason() const { return m_reason; }

private:
    Result refuse(Result result, qint64 line, const QString &why);

    QString m_reason;
};
