#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The one place through which the program shows message boxes. Core code
// (loaders, facet saving) cannot use widgets, so it asks this seam; the
// application installs a handler that shows real message boxes, and tests
// install one that records what would have been shown and answers for the user.
class Messages
{
public:
    // About is the program's own box (its icon and one OK button).
    enum Kind { Critical, Warning, Question, Information, About };

    // Button values match QMessageBox::StandardButton so the widget handler can
    // pass them through unchanged.
    enum Button {
        NoButton = 0x00000000,
        Ok = 0x00000400,
        Yes = 0x00004000,
        No = 0x00010000,
        Cancel = 0x00400000,
    };

    struct Request {
        Kind kind = Critical;
        QString title;
        QString text;
        int buttons = Ok;
        int defaultButton = NoButton;
        QObject *parent = nullptr; // the widget the box belongs to, when the caller has one
    };

    using Handler = std::function<int(const Request &)>;

    // Shows the request through the installed handler and returns the button
    // chosen. Without a handler the text goes to standard error and the
    // answer is the default button (or Ok).
    static int show(const Request &request);

    static void critical(const QString &title, const QString &text);
    static void warning(QObject *parent, const QString &title, const QString &text);
    static int question(QObject *parent, const QString &title, const QString &text, int buttons,
                        int defaultButton = NoButton);
    static void about(QObject *parent, const QString &title, const QString &text);

    // Returns the previous handler so a caller can restore it.
    static Handler setHandler(Handler handler);
};
