/*
 * Installs a capturing message handler for the recorder's lifetime, answering from the queued
 * buttons first, then the request's default button, then Ok; the destructor puts the earlier
 * handler back.
 */
#include "messagerecorder.h"

#include <QStringList>

MessageRecorder::MessageRecorder()
{
    m_previous = Messages::setHandler([this](const Messages::Request &request) {
        m_messages.append(request);
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        return request.defaultButton != Messages::NoButton ? request.defaultButton : int(Messages::Ok);
    });
}

MessageRecorder::~MessageRecorder()
{
    Messages::setHandler(std::move(m_previous));
}

QStringList MessageRecorder::texts() const
{
    QStringList result;
    for (const auto &m : m_messages)
        result.append(m.text);
    return result;
}
