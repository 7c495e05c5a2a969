#pragma once

#include <QApplication>
#include <QInputDialog>
#include <QStringList>
#include <QTimer>

#include <optional>

// Answers the next integer input dialog with value, or cancels it when value
// is empty, noting its title, label, initial value and range in seen. For GUI
// tests only (it needs widgets).
inline void answerNextIntDialog(std::optional<int> value, QStringList *seen = nullptr)
{
    QTimer::singleShot(0, [value, seen] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            answerNextIntDialog(value, seen);
            return;
        }
        if (seen) {
            *seen << dialog->windowTitle() << dialog->labelText()
                  << QStringLiteral("%1 %2..%3")
                         .arg(dialog->intValue())
                         .arg(dialog->intMinimum())
                         .arg(dialog->intMaximum());
        }
        if (!value) {
            dialog->reject();
            return;
        }
        dialog->setIntValue(*value);
        dialog->accept();
    });
}
