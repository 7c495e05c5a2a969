#pragma once

#include <QDialog>
#include <QUrl>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// Asks where a team server is and who logs in, and which of its facets to
// show. The host, port and user are remembered in the settings; the password
// never is.
class ConnectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectDialog(QWidget *parent = nullptr);

    QUrl url() const;
    QString user() const;
    QString password() const;
    // A facet's window index (0 Felucca ... 5 Ter Mur).
    int facet() const;

    void accept() override;

private:
    QLineEdit *m_host;
    QSpinBox *m_port;
    QCheckBox *m_secure;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QComboBox *m_facet;
};
