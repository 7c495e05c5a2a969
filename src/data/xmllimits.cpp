#include "data/xmllimits.h"

#include <QXmlStreamReader>

namespace {

QString sizeText(qint64 bytes)
{
    constexpr qint64 MiB = 1024 * 1024;
    return bytes % MiB == 0 ? QStringLiteral("%1 MiB").arg(bytes / MiB) : QStringLiteral("%1 bytes").arg(bytes);
}

}

XmlLimits::Result XmlLimits::check(const QByteArray &xml)
{
    m_reason.clear();
    if (xml.size() > maxBytes)
        return refuse(OverLimit, 0, QStringLiteral("the file is larger than %1").arg(sizeText(maxBytes)));
    QXmlStreamReader reader(xml);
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
