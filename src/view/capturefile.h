#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The naming rules of saving the view's picture: the file dialog's filter
// text built from the image formats the program can write, the format a
// chosen filter names, and the file name the picture is saved under.
class CaptureFile
{
public:
    // "f(*.f)" for every format, joined by ";;".
    static QString filterText(const QList<QByteArray> &formats);
    // The chosen filter's text before its first "(".
    static QString format(const QString &selectedFilter);
    // The chosen name, with "." + format appended unless it already ends in
    // the format (compared case-sensitively).
    static QString fileName(const QString &chosen, const QString &format);
    // The format the picture is written in: the chosen one, or the file
    // name's suffix when no filter came back from the dialog.
    static QByteArray writerFormat(const QString &format, const QString &fileName);
};
