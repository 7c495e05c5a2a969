/*
 * Builds the multi picker dialog by hand and fills its combo box. The layout is a group box
 * holding the combo, above a row with a spacer, OK and Cancel. The entries come from the multi
 * numbers of the index or collection, labelled with the xml file's names. Each combo position is
 * recorded against its multi number in m_numbers, so selectedMulti reads the number back without
 * parsing the shown text. The xml file's visible switch is copied once, at construction.
 */
#include "multi/multidialog.h"

#include "multi/multiindex.h"
#include "multi/multixml.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

MultiDialog::MultiDialog(const QString &indexPath, const QString &dataPath, const QString &xmlPath,
                         QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("Multi"));
    resize(278, 127);
    setWindowTitle(QStringLiteral("Dialog"));

    auto *hboxLayout = new QHBoxLayout(this);
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(6);
    hboxLayout->setContentsMargins(8, 8, 8, 8);
    auto *vboxLayout = new QVBoxLayout;
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(6);
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    hboxLayout->addLayout(vboxLayout);

    auto *groupBox = new QGroupBox(QStringLiteral("Multi Index"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto *hboxLayout1 = new QHBoxLayout(groupBox);
    hboxLayout1->setObjectName(QStringLiteral("hboxLayout1"));
    hboxLayout1->setSpacing(6);
    hboxLayout1->setContentsMargins(8, 8, 8, 8);
    m_comboBox = new QComboBox(groupBox);
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    hboxLayout1->addWidget(m_comboBox);
    vboxLayout->addWidget(groupBox);

    auto *hboxLayout2 = new QHBoxLayout;
    hboxLayout2->setObjectName(QStringLiteral("hboxLayout2"));
    hboxLayout2->setSpacing(6);
    hboxLayout2->setContentsMargins(0, 0, 0, 0);
    hboxLayout2->addItem(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    hboxLayout2->addWidget(okButton);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    hboxLayout2->addWidget(cancelButton);
    vboxLayout->addLayout(hboxLayout2);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // load's result is not checked because a missing or refused file leaves the names empty and
    // the switch off, so every entry then shows its bare number.
    MultiXml xml;
    xml.load(xmlPath);
    m_multiVisible = xml.multiVisible();
    for (const int number : MultiIndex::numbers(indexPath, dataPath)) {
        // The position is taken before inserting, so it equals the new item's index; e.g. with
        // three items the fourth goes in at 3, and m_numbers maps 3 to its multi number.
        const int position = m_comboBox->count();
        m_comboBox->insertItem(position, xml.names().value(number, QString::number(number)));
        m_numbers.insert(position, number);
    }
}

int MultiDialog::selectedMulti() const
{
    // currentIndex is -1 for an empty combo, and no key -1 exists, so the default 0 is returned.
    return m_numbers.value(m_comboBox->currentIndex(), 0);
}
