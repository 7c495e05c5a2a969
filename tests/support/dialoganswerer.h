#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

// Answers modal dialogs of one object name while it lives: every time such a
// dialog is visible it is accepted or rejected, and counted. For GUI tests
// only (it needs widgets).
class DialogAnswerer
{
public:
    DialogAnswerer(const QString &objectName, bool accept)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, objectName, accept] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(widget);
                if (!dialog || !dialog->isVisible() || dialog->objectName() != objectName)
                    continue;
                ++m_answered;
                if (m_beforeAnswer)
                    m_beforeAnswer(dialog);
                if (accept)
                    dialog->accept();
                else
                    dialog->reject();
            }
        });
        m_timer.start();
    }

    int answered() const { return m_answered; }
    // Runs on each dialog just before it is answered.
    void setBeforeAnswer(std::function<void(QDialog *)> call) { m_beforeAnswer = std::move(call); }

private:
    QTimer m_timer;
    int m_answered = 0;
    std::function<void(QDialog *)> m_beforeAnswer;
};
