/*
 * Builds the connect form, pre-filled from QSettings with the host (default "localhost"), port,
 * TLS flag and user, and a facet list filled from FacetWindows titles so that the combo box index
 * equals a window index. url(), user(), password() and facet() read the current field values.
 * accept() keeps the dialog open while the host or user is blank or the URL is invalid. Only when
 * it succeeds does it write the host, port, TLS flag and user back; the password is never written.
 */
#include "app/connectdialog.h"

#include "app/facetwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

namespace {

// The constructor reads these keys and accept() writes them, so both sides must use the same
// strings.
const QString HostKey = QStringLiteral("TeamServer/Host");
const QString PortKey = QStringLiteral("TeamServer/Port");
const QString SecureKey = QStringLiteral("TeamServer/Secure");
const QString UserKey = QStringLiteral("TeamServer/User");
// The port shown when the settings hold none.
constexpr int DefaultPort = 2594;

} // namespace

ConnectDialog::ConnectDialog(QWidget *parent)
    : QDialog(parent)
    , m_host(new QLineEdit(this))
    , m_port(new QSpinBox(this))
    , m_secure(new QCheckBox(tr("Encrypted (TLS)"), this))
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_facet(new QComboBox(this))
{
    setObjectName(QStringLiteral("connectDialog"));
    setWindowTitle(tr("Connect to server"));
    const QSettings settings;
    m_host->setText(settings.value(HostKey, QStringLiteral("localhost")).toString());
    // The range must be set before the value, because a QSpinBox starts at 0-99 and would clamp
    // the default 2594 to 99.
    m_port->setRange(1, 65535);
    m_port->setValue(settings.value(PortKey, DefaultPort).toInt());
    m_secure->setChecked(settings.value(SecureKey, false).toBool());
    m_user->setText(settings.value(UserKey).toString());
    m_password->setEchoMode(QLineEdit::Password);
    m_host->setObjectName(QStringLiteral("host"));
    m_port->setObjectName(QStringLiteral("port"));
    m_user->setObjectName(QStringLiteral("user"));
    m_password->setObjectName(QStringLiteral("password"));
    m_facet->setObjectName(QStringLiteral("facet"));
    // Items are added in index order, so currentIndex() in facet() is a window index from 0 to
    // Count-1.
    for (int i = 0; i < FacetWindows::Count; ++i)
        m_facet->addItem(FacetWindows::title(i));

    auto *form = new QFormLayout(this);
    form->addRow(tr("&Host:"), m_host);
    form->addRow(tr("P&ort:"), m_port);
    // An empty label puts the check box in the field column, under the port.
    form->addRow(QString(), m_secure);
    form->addRow(tr("&User:"), m_user);
    form->addRow(tr("&Password:"), m_password);
    form->addRow(tr("&Facet:"), m_facet);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Connect"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ConnectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConnectDialog::reject);
    form->addRow(buttons);
    (m_user->text().isEmpty() ? m_user : m_password)->setFocus();
}

QUrl ConnectDialog::url() const
{
    QUrl url;
    url.setScheme(m_secure->isChecked() ? QStringLiteral("wss") : QStringLiteral("ws"));
    // The host is trimmed here exactly as accept() checks and stores it, so the three agree.
    url.setHost(m_host->text().trimmed());
    url.setPort(m_port->value());
    return url;
}

QString ConnectDialog::user() const
{
    return m_user->text().trimmed();
}

QString ConnectDialog::password() const
{
    // Returned as typed, without the trimming applied to host and user.
    return m_password->text();
}

int ConnectDialog::facet() const
{
    return m_facet->currentIndex();
}

void ConnectDialog::accept()
{
    // The host is checked separately because a QUrl with only a scheme and port can still be
    // valid. Returning early skips QDialog::accept(), so the dialog stays open for correction.
    if (m_host->text().trimmed().isEmpty() || user().isEmpty() || !url().isValid())
        return;
    // Writing happens only after validation, so a refused entry never replaces the stored values.
    QSettings settings;
    settings.setValue(HostKey, m_host->text().trimmed());
    settings.setValue(PortKey, m_port->value());
    settings.setValue(SecureKey, m_secure->isChecked());
    settings.setValue(UserKey, user());
    QDialog::accept();
}
