/*
 * Shows the program's messages in Qt's standard message boxes. It installs one handler with
 * Messages, which converts each request's parent, buttons and default button to Qt types, picks
 * the box by kind and returns the button the user pressed as an int.
 */
#include "app/messageboxes.h"

#include "data/messages.h"

#include <QMessageBox>
#include <QWidget>

void MessageBoxes::install()
{
    Messages::setHandler([](const Messages::Request &request) {
        auto *parent = qobject_cast<QWidget *>(request.parent);
        const auto buttons = QMessageBox::StandardButtons(request.buttons);
        const auto defaultButton = QMessageBox::StandardButton(request.defaultButton);
        // Information has no box call of its own: it and any kind the switch does not list fall
        // through to the information box after the switch.
        switch (request.kind) {
        case Messages::Critical:
            return int(QMessageBox::critical(parent, request.title, request.text, buttons, defaultButton));
        case Messages::Warning:
            return int(QMessageBox::warning(parent, request.title, request.text, buttons, defaultButton));
        case Messages::Question:
            return int(QMessageBox::question(parent, request.title, request.text, buttons, defaultButton));
        case Messages::Information:
            break;
        // QMessageBox::about returns nothing and has only an OK button, so Ok is reported as the
        // answer.
        case Messages::About:
            QMessageBox::about(parent, request.title, request.text);
            return int(QMessageBox::Ok);
        }
        return int(QMessageBox::information(parent, request.title, request.text, buttons, defaultButton));
    });
}
