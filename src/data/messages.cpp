/*
 * Sends every message box through one process-wide handler, held in a function-local static. The
 * convenience functions only build a Request for show().
 */
#include "data/messages.h"

#include <cstdio>

namespace {
Messages::Handler &installedHandler()
{
    static Messages::Handler handler;
    return handler;
}
}

int Messages::show(const Request &request)
{
    if (installedHandler())
        return installedHandler()(request);
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
    // For example, a question with Yes|No and default No answers No. A critical message answers
    // Ok.
    return request.defaultButton != NoButton ? request.defaultButton : int(Ok);
}

void Messages::critical(const QString &title, const QString &text)
{
    show({Critical, title, text, Ok, NoButton, nullptr});
}

void Messages::warning(QObject *parent, const QString &title, const QString &text)
{
    show({Warning, title, text, Ok, NoButton, parent});
}

int Messages::question(QObject *parent, const QString &title, const QString &text, int buttons,
                       int defaultButton)
{
    return show({Question, title, text, buttons, defaultButton, parent});
}

void Messages::about(QObject *parent, const QString &title, const QString &text)
{
    show({About, title, text, Ok, NoButton, parent});
}

Messages::Handler Messages::setHandler(Handler handler)
{
    // The previous handler is moved out before the new one is stored, so a caller can restore it
    // later.
    Handler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}
