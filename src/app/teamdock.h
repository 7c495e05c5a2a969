#pragma once

#include "team/teammessage.h"

#include <QDockWidget>
#include <QList>
#include <QPoint>

class QListWidget;

// The "Team" dock: the users logged in to the team server and where each
// one's view is. Double-clicking a user asks to go there.
class TeamDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit TeamDock(QWidget *parent = nullptr);

    void setUsers(const QList<TeamMessage::User> &users);
    QListWidget *list() const { return m_list; }

signals:
    // facet: a facet's window index, -1 when the user has none open.
    void goTo(const QString &user, int facet, QPoint cell);

private:
    QListWidget *m_list;
    QList<TeamMessage::User> m_users;
};
