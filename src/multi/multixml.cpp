/*
 * Parses the optional multi catalogue in two passes. A streaming limit check runs over at most
 * MaxFileBytes + 1 bytes, and only then does a DOM read collect the names and the visible switch.
 * load resets both results before anything can fail, so a false return always leaves no names and
 * the switch off.
 */
#include "multi/multixml.h"

#include "data/xmllimits.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QFile>

bool MultiXml::load(const QString &path)
{
    m_names.clear();
    m_multiVisible = false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the limit lets the check see that the file is larger than
    // MaxFileBytes.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    file.close();
    // The DOM takes time that grows faster than the nesting depth, so the
    // limits are checked on a streaming pass first.
    XmlLimits limits;
    limits.maxBytes = MaxFileBytes;
    limits.maxDepth = MaxDepth;
    limits.maxElements = MaxElements;
    limits.maxAttributeLength = MaxAttributeLength;
    limits.nestedTag = QStringLiteral("multiset");
    limits.maxNested = MaxSetNesting;
    switch (limits.check(bytes)) {
    case XmlLimits::Accepted:
        break;
    case XmlLimits::Malformed:
        return false;
    case XmlLimits::OverLimit:
        qWarning("%s ignored: %s", qPrintable(path), qPrintable(limits.reason()));
        return false;
    }
    QDomDocument document;
    if (!document.setContent(bytes))
        return false;

    const QDomNodeList sets = document.elementsByTagName(QStringLiteral("multiset"));
    for (int s = 0; s < sets.size(); ++s) {
        const QDomNodeList multis = sets.at(s).toElement().elementsByTagName(QStringLiteral("Multi"));
        for (int m = 0; m < multis.size(); ++m) {
            const QDomElement multi = multis.at(m).toElement();
            // A Multi is named only when its first child is text; an empty element, or one that
            // starts with a child element, is skipped.
            const QDomNode first = multi.firstChild();
            if (!first.isText())
                continue;
            // A missing Index attribute counts as 0, the same as an unparsable one.
            const int number = parseIndex(multi.attribute(QStringLiteral("Index"), QStringLiteral("0")));
            // Both loops follow document order, so the first name seen for a number is kept.
            if (!m_names.contains(number))
                m_names.insert(number, first.toText().data());
        }
    }

    const QDomNodeList visible = document.elementsByTagName(QStringLiteral("MultiVisible"));
    if (!visible.isEmpty()) {
        const QDomNode first = visible.at(0).firstChild();
        bool ok = false;
        // Only trimmed text that parses as 1 turns the switch on; e.g. " 1 " does, while "true" or
        // "2" do not.
        const int value = first.isText() ? first.toText().data().trimmed().toInt(&ok, 10) : 0;
        m_multiVisible = ok && value == 1;
    }
    return true;
}

int MultiXml::parseIndex(const QString &text)
{
    bool ok = false;
    int number = 0;
    // e.g. "0x1F" gives 31 and "42" gives 42, while "0x" alone or "abc" give 0.
    if (text.left(2).toUpper() == QLatin1StringView("0X"))
        number = text.mid(2).toInt(&ok, 16);
    else
        number = text.toInt(&ok, 10);
    return ok ? number : 0;
}
