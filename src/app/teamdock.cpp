/*
 * Shows the team's users as a list, one row per user in the order setUsers receives them. The same
 * list is kept, so a double-clicked row maps back to its user and goTo is emitted with that user's
 * name, facet and cell.
 */
#include "app/teamdock.h"

#include "app/facetwindows.h"

#include <QListWidget>

TeamDock::TeamDock(QWidget *parent)
    : QDockWidget(tr("Team"), parent)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("teamDock"));
    m_list->setObjectName(QStringLiteral("teamUsers"));
    setWidget(m_list);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        // A row that does not match a kept user is ignored rather than read out of range.
        if (row < 0 || row >= m_users.size())
            return;
        const TeamMessage::User &user = m_users.at(row);
        emit goTo(user.name, user.facet, QPoint(user.x, user.y));
    });
}

void TeamDock::setUsers(const QList<TeamMessage::User> &users)
{
    m_users = users;
    m_list->clear();
    for (const TeamMessage::User &user : users) {
        // A facet outside the window indices, such as -1, is shown as no facet open.
        const bool onFacet = user.facet >= 0 && user.facet < FacetWindows::Count;
        m_list->addItem(onFacet ? tr("%1: %2 %3, %4")
                                      .arg(user.name, FacetWindows::title(user.facet))
                                      .arg(user.x)
                                      .arg(user.y)
                                : tr("%1: no facet open").arg(user.name));
    }
}
