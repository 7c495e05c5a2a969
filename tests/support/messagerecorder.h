#pragma once

#include "data/messages.h"

#include <QList>

// Records every message box the program asks for while it lives, and answers
// questions from a queue (or with the default button when the queue is empty),
// so tests can check messages without anyone clicking.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void queueAnswer(int button) { m_answers.append(button); }
    const QList<Messages::Request> &messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

private:
    QList<Messages::Request> m_messages;
    QList<int> m_answers;
    Messages::Handler m_previous;
};
