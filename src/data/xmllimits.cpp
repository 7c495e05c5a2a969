#include "data/xmllimits.h"

#include <QByteArrayView>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

QString sizeText(qint64 bytes)
{
    constexpr qint64 MiB = 1024 * 1024;
    return bytes % MiB == 0 ? QStringLiteral("%1 MiB").arg(bytes / MiB) : QStringLiteral("%1 bytes").arg(bytes);
}

// The stream reader compares each attribute of an element with all the
// others before it reports the element, so one start tag with many
// attributes costs time by the square of their number. A byte scan counts
// them first: the '=' signs outside quoted values up to the end of each tag.
// Comments, CDATA sections, processing instructions and declarations are
// skipped. Returns the line of the first tag with more than max attributes,
// or 0.
qint64 crowdedTagLine(const QByteArray &xml, int max)
{
    const char *p = xml.constData();
    const char *const end = p + xml.size();
    qint64 line = 1;
    auto skipPast = [&](QByteArrayView terminator) {
        const QByteArrayView rest(p, end - p);
        const qsizetype at = rest.indexOf(terminator);
        const char *next = at < 0 ? end : p + at + terminator.size();
        line += std::count(p, next, '\n');
        p = next;
    };
    while (p < end) {
        if (*p != '<') {
            if (*p == '\n')
                ++line;
            ++p;
            continue;
        }
        const QByteArrayView rest(p, end - p);
        if (rest.startsWith("<!--")) {
            skipPast("-->");
        } else if (rest.startsWith("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.startsWith("<?")) {
            skipPast("?>");
        } else if (rest.startsWith("<!")) {
            skipPast(">");
        } else {
            const qint64 tagLine = line;
            int attributes = 0;
            char quote = 0;
            for (++p; p < end; ++p) {
                if (*p == '\n')
                    ++line;
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '=') {
                    if (++attributes > max)
                        return tagLine;
                } else if (*p == '>') {
                    break;
                }
            }
            ++p;
        }
    }
    return 0;
}

}

XmlLimits::Result XmlLimits::check(const QByteArray &xml)
{
    m_reason.clear();
    if (xml.size() > maxBytes)
        return refuse(OverLimit, 0, QStringLiteral("the file is larger than %1").arg(sizeText(maxBytes)));
    if (const qint64 line = crowdedTagLine(xml, maxAttributes))
        return refuse(OverLimit, line, QStringLiteral("an element has more than %1 attributes").arg(maxAttributes));
    QXmlStreamReader reader(xml);
    // Names are compared as written, as the DOM built without namespace
    // processing sees them.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    int elements = 0;
    int nested = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth > maxDepth)
                return refuse(OverLimit, reader.lineNumber(),
                              QStringLiteral("elements nest more than %1 levels deep").arg(maxDepth));
            if (++elements > maxElements)
                return refuse(OverLimit, reader.lineNumber(),
                              QStringLiteral("the file holds more than %1 elements").arg(maxElements));
            if (!nestedTag.isEmpty() && reader.name() == nestedTag && ++nested > maxNested)
                return refuse(OverLimit, reader.lineNumber(),
                              QStringLiteral("\"%1\" elements nest more than %2 deep").arg(nestedTag).arg(maxNested));
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                if (attribute.value().size() > maxAttributeLength)
                    return refuse(OverLimit, reader.lineNumber(),
                                  QStringLiteral("the attribute \"%1\" is longer than %2 characters")
                                      .arg(attribute.qualifiedName().toString())
                                      .arg(maxAttributeLength));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (!nestedTag.isEmpty() && reader.name() == nestedTag)
                --nested;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return refuse(Malformed, reader.lineNumber(), reader.errorString());
    return Accepted;
}

XmlLimits::Result XmlLimits::refuse(Result result, qint64 line, const QString &why)
{
    m_reason = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(why) : why;
    return result;
}
