/*
 * Builds and runs the modal dialog of game-file locations: ten line edits, each with a browse
 * button, plus a button that fills them from a client folder. When the dialog is built, each field
 * takes its stored QSettings value, or the location from the detected install where none is
 * stored. accept writes all ten back under the same keys. Until then the fields alone hold the
 * edits, and the getters and locations() read them directly, so a caller can use values the user
 * never accepted for the current run.
 */
#include "app/mulsettings.h"

#include "app/icons.h"
#include "data/installlocation.h"
#include "data/messages.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>

MulSettings::MulSettings(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // buildForm must run before fillFields, because fillFields writes into the line edits that
    // buildForm creates.
    buildForm();
    setModal(true);
    fillFields();
}

void MulSettings::buildForm()
{
    setObjectName(QStringLiteral("MulDialog"));
    setWindowTitle(QStringLiteral("MUL Settings"));
    setWindowIcon(Icons::bundled(QStringLiteral("qx.png")));
    resize(390, 373);

    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setGeometry(0, 0, 100, 30);
    auto *widget1 = new QWidget(this);
    widget1->setObjectName(QStringLiteral("widget1"));
    widget1->setGeometry(0, 0, 100, 30);

    // Passing this makes hboxLayout the dialog's top-level layout; the nested layouts below take
    // no parent and are added into it instead.
    auto *hboxLayout = new QHBoxLayout(this);
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(6);
    hboxLayout->setContentsMargins(8, 8, 8, 8);

    auto *vboxLayout = new QVBoxLayout();
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(6);
    vboxLayout->setContentsMargins(0, 0, 0, 0);
    hboxLayout->addLayout(vboxLayout);

    m_clientFolderButton = new QPushButton(QStringLiteral("&Client Folder..."), this);
    m_clientFolderButton->setObjectName(QStringLiteral("pushClientFolder"));
    m_clientFolderButton->setToolTip(QStringLiteral("Fill in every location from the game client's folder"));
    vboxLayout->addWidget(m_clientFolderButton);
    connect(m_clientFolderButton, &QPushButton::clicked, this, &MulSettings::chooseClientFolder);

    // Kept as a member because addRow places each row's label, edit and button into this grid.
    m_gridLayout = new QGridLayout();
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSpacing(6);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    vboxLayout->addLayout(m_gridLayout);

    // The edits are created before the rows so addRow can name and place them; creation order does
    // not set tab order, which the setTabOrder chain below fixes.
    m_lineArtMul = new QLineEdit(this);
    m_lineArtIdx = new QLineEdit(this);
    m_lineTiledata = new QLineEdit(this);
    m_lineHues = new QLineEdit(this);
    m_lineMultiMul = new QLineEdit(this);
    m_lineMultiIdx = new QLineEdit(this);
    m_lineTexmaps = new QLineEdit(this);
    m_lineTexidx = new QLineEdit(this);
    m_lineRadar = new QLineEdit(this);
    m_lineMapDir = new QLineEdit(this);

    // Each addRow returns its browse button, which is connected straight to the matching edit
    // slot; rows 0 to 9 give the grid's top-to-bottom order.
    connect(addRow(0, QStringLiteral("label"), QStringLiteral("Art.mul"), m_lineArtMul,
                   QStringLiteral("lineArtMul"), QStringLiteral("pushArtMul")),
            &QPushButton::clicked, this, &MulSettings::editArtMul);
    connect(addRow(1, QStringLiteral("label_2_2_2"), QStringLiteral("Artidx.mul"), m_lineArtIdx,
                   QStringLiteral("lineArtIdx"), QStringLiteral("pushArtIdx")),
            &QPushButton::clicked, this, &MulSettings::editArtIdx);
    connect(addRow(2, QStringLiteral("label_2"), QStringLiteral("Tiledata.mul"), m_lineTiledata,
                   QStringLiteral("lineTiledata"), QStringLiteral("pushTiledata")),
            &QPushButton::clicked, this, &MulSettings::editTiledata);
    connect(addRow(3, QStringLiteral("label_2_2"), QStringLiteral("Hues.mul"), m_lineHues,
                   QStringLiteral("lineHues"), QStringLiteral("pushHues")),
            &QPushButton::clicked, this, &MulSettings::editHues);
    connect(addRow(4, QStringLiteral("label_2_3"), QStringLiteral("Multi.mul"), m_lineMultiMul,
                   QStringLiteral("lineMultiMul"), QStringLiteral("pushMultiMul")),
            &QPushButton::clicked, this, &MulSettings::editMultiMul);
    connect(addRow(5, QStringLiteral("label_2_3_2"), QStringLiteral("Multi.idx"), m_lineMultiIdx,
                   QStringLiteral("lineMultiIdx"), QStringLiteral("pushMultiIdx")),
            &QPushButton::clicked, this, &MulSettings::editMultiIdx);
    connect(addRow(6, QStringLiteral("label_2_3_3"), QStringLiteral("Texmaps.mul"), m_lineTexmaps,
                   QStringLiteral("lineTexmaps"), QStringLiteral("pushTexmaps")),
            &QPushButton::clicked, this, &MulSettings::editTexmaps);
    connect(addRow(7, QStringLiteral("label_2_3_2_2"), QStringLiteral("Texidx.mul"), m_lineTexidx,
                   QStringLiteral("lineTexidx"), QStringLiteral("pushTexidx")),
            &QPushButton::clicked, this, &MulSettings::editTexidx);
    connect(addRow(8, QStringLiteral("label_3"), QStringLiteral("Radarcol.mul"), m_lineRadar,
                   QStringLiteral("lineRadar"), QStringLiteral("pushRadar")),
            &QPushButton::clicked, this, &MulSettings::editRadar);
    // This row's button picks a folder rather than a file (see editMapDir).
    connect(addRow(9, QStringLiteral("label_4"), QStringLiteral("Map Dir"), m_lineMapDir,
                   QStringLiteral("lineMapDir"), QStringLiteral("pushMapDir")),
            &QPushButton::clicked, this, &MulSettings::editMapDir);

    auto *hboxLayout1 = new QHBoxLayout();
    hboxLayout1->setObjectName(QStringLiteral("hboxLayout1"));
    hboxLayout1->setSpacing(6);
    hboxLayout1->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer pushes OK and Cancel to the right edge of their row.
    hboxLayout1->addItem(new QSpacerItem(131, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    hboxLayout1->addWidget(m_okButton);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    hboxLayout1->addWidget(m_cancelButton);
    vboxLayout->addLayout(hboxLayout1);

    // The chain runs from the client-folder button through the ten edits in row order to OK and
    // Cancel; the browse buttons are left out because addRow gives them no focus.
    setTabOrder(m_clientFolderButton, m_lineArtMul);
    setTabOrder(m_lineArtMul, m_lineArtIdx);
    setTabOrder(m_lineArtIdx, m_lineTiledata);
    setTabOrder(m_lineTiledata, m_lineHues);
    setTabOrder(m_lineHues, m_lineMultiMul);
    setTabOrder(m_lineMultiMul, m_lineMultiIdx);
    setTabOrder(m_lineMultiIdx, m_lineTexmaps);
    setTabOrder(m_lineTexmaps, m_lineTexidx);
    setTabOrder(m_lineTexidx, m_lineRadar);
    setTabOrder(m_lineRadar, m_lineMapDir);
    setTabOrder(m_lineMapDir, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);

    // accept is the override below, so OK stores every field before closing, while Cancel closes
    // without writing any settings.
    connect(m_okButton, &QPushButton::clicked, this, &MulSettings::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &MulSettings::reject);
}

QPushButton *MulSettings::addRow(int row, const QString &labelName, const QString &labelText, QLineEdit *edit,
                                 const QString &editName, const QString &buttonName)
{
    auto *label = new QLabel(labelText, this);
    label->setObjectName(labelName);
    edit->setObjectName(editName);
    auto *button = new QPushButton(QStringLiteral("..."), this);
    button->setObjectName(buttonName);
    // A narrow button that takes no focus keeps Tab moving between the edits only.
    button->setMaximumWidth(23);
    button->setFocusPolicy(Qt::NoFocus);
    m_gridLayout->addWidget(label, row, 0);
    m_gridLayout->addWidget(edit, row, 1);
    m_gridLayout->addWidget(button, row, 2);
    return button;
}

void MulSettings::fillFields()
{
    // The install is looked up on every construction, even when every key is already stored,
    // because the defaults are computed before any field is filled.
    const ClientFolder::Locations defaults = ClientFolder(InstallLocation::find()).locations();
    const QSettings settings;
    // A stored but empty value counts as missing and takes the default, so a field cleared and
    // accepted comes back filled the next time the dialog is built.
    const auto fill = [&](QLineEdit *edit, const QString &key, const QString &defaultValue) {
        const QString value = settings.value(key).toString();
        edit->setText(value.isEmpty() ? defaultValue : value);
    };
    // These ten keys must match the ones accept writes; renaming a key in only one place loses
    // that field's stored value.
    fill(m_lineArtIdx, QStringLiteral("ArtIdx"), defaults.artIdx);
    fill(m_lineArtMul, QStringLiteral("ArtMul"), defaults.artMul);
    fill(m_lineMultiIdx, QStringLiteral("MultiIdx"), defaults.multiIdx);
    fill(m_lineMultiMul, QStringLiteral("MultiMul"), defaults.multiMul);
    fill(m_lineTexidx, QStringLiteral("TexIdx"), defaults.texIdx);
    fill(m_lineTexmaps, QStringLiteral("TexMapsMul"), defaults.texMapsMul);
    fill(m_lineHues, QStringLiteral("HuesMul"), defaults.huesMul);
    fill(m_lineTiledata, QStringLiteral("TileDataMul"), defaults.tileDataMul);
    fill(m_lineRadar, QStringLiteral("RadarCol"), defaults.radarCol);
    fill(m_lineMapDir, QStringLiteral("MapDir"), defaults.mapDir);
}

void MulSettings::showFolder(const QString &dir)
{
    // Unlike chooseClientFolder, every field is overwritten, even with an empty path or a file
    // that does not exist, and nothing is written to settings.
    const ClientFolder::Locations l = ClientFolder(dir).locations();
    m_lineArtIdx->setText(l.artIdx);
    m_lineArtMul->setText(l.artMul);
    m_lineMultiIdx->setText(l.multiIdx);
    m_lineMultiMul->setText(l.multiMul);
    m_lineHues->setText(l.huesMul);
    m_lineTiledata->setText(l.tileDataMul);
    m_lineRadar->setText(l.radarCol);
    m_lineTexidx->setText(l.texIdx);
    m_lineTexmaps->setText(l.texMapsMul);
    m_lineMapDir->setText(l.mapDir);
}

QString MulSettings::artIdx() const { return m_lineArtIdx->text(); }
QString MulSettings::artMul() const { return m_lineArtMul->text(); }
QString MulSettings::multiIdx() const { return m_lineMultiIdx->text(); }
QString MulSettings::multiMul() const { return m_lineMultiMul->text(); }
QString MulSettings::huesMul() const { return m_lineHues->text(); }
QString MulSettings::tileDataMul() const { return m_lineTiledata->text(); }
QString MulSettings::radarCol() const { return m_lineRadar->text(); }
QString MulSettings::mapDir() const { return m_lineMapDir->text(); }
QString MulSettings::texIdx() const { return m_lineTexidx->text(); }
QString MulSettings::texMapsMul() const { return m_lineTexmaps->text(); }

// The braces follow the member order of ClientFolder::Locations, so any change to that struct's
// member order must be mirrored here.
ClientFolder::Locations MulSettings::locations() const
{
    return {artIdx(), artMul(), multiIdx(), multiMul(), huesMul(), tileDataMul(), radarCol(), mapDir(), texIdx(),
            texMapsMul()};
}

void MulSettings::accept()
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("ArtIdx"), artIdx());
        settings.setValue(QStringLiteral("ArtMul"), artMul());
        settings.setValue(QStringLiteral("MultiIdx"), multiIdx());
        settings.setValue(QStringLiteral("MultiMul"), multiMul());
        settings.setValue(QStringLiteral("HuesMul"), huesMul());
        settings.setValue(QStringLiteral("TileDataMul"), tileDataMul());
        settings.setValue(QStringLiteral("RadarCol"), radarCol());
        settings.setValue(QStringLiteral("MapDir"), mapDir());
        settings.setValue(QStringLiteral("TexIdx"), texIdx());
        settings.setValue(QStringLiteral("TexMapsMul"), texMapsMul());
    }
    QDialog::accept();
}

void MulSettings::pickFile(QLineEdit *edit, const QString &title)
{
    // The file dialog starts at the field's current path; cancelling returns an empty string,
    // which leaves the field unchanged.
    const QString file = QFileDialog::getOpenFileName(this, title, edit->text());
    if (!file.isEmpty())
        edit->setText(file);
}

void MulSettings::editArtIdx() { pickFile(m_lineArtIdx, QStringLiteral("Select artidx.mul file")); }
void MulSettings::editArtMul() { pickFile(m_lineArtMul, QStringLiteral("Select art.mul file")); }
void MulSettings::editMultiIdx() { pickFile(m_lineMultiIdx, QStringLiteral("Select multi.idx file")); }
void MulSettings::editMultiMul() { pickFile(m_lineMultiMul, QStringLiteral("Select multi.mul file")); }
void MulSettings::editHues() { pickFile(m_lineHues, QStringLiteral("Select hues.mul file")); }
void MulSettings::editTiledata() { pickFile(m_lineTiledata, QStringLiteral("Select tiledata.mul file")); }
void MulSettings::editRadar() { pickFile(m_lineRadar, QStringLiteral("Select radarcol.mul file")); }
void MulSettings::editTexmaps() { pickFile(m_lineTexmaps, QStringLiteral("Select texmaps.mul file")); }
void MulSettings::editTexidx() { pickFile(m_lineTexidx, QStringLiteral("Select texidx.mul file")); }

void MulSettings::editMapDir()
{
    // Same rule as pickFile: the folder dialog starts at the current map folder, and cancelling
    // keeps the old text.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select map directory"),
                                                          m_lineMapDir->text(), QFileDialog::ShowDirsOnly);
    if (!dir.isEmpty())
        m_lineMapDir->setText(dir);
}

void MulSettings::chooseClientFolder()
{
    // The current Map Dir field gives the starting folder, being the one location that is itself a
    // folder.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select the game client's folder"),
                                                          m_lineMapDir->text(), QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return;
    const ClientFolder folder(dir);
    const ClientFolder::Locations l = folder.locations();
    // A file the folder lacks leaves its field as it was; an empty path is a
    // file the folder needs none of (the index of a package).
    const auto take = [](QLineEdit *edit, const QString &path) {
        // Example: for a folder with art files but no hues file, the art fields change while the
        // hues field keeps its old path.
        if (path.isEmpty() || QFileInfo(path).isFile())
            edit->setText(path);
    };
    take(m_lineArtIdx, l.artIdx);
    take(m_lineArtMul, l.artMul);
    take(m_lineMultiIdx, l.multiIdx);
    take(m_lineMultiMul, l.multiMul);
    take(m_lineHues, l.huesMul);
    take(m_lineTiledata, l.tileDataMul);
    take(m_lineRadar, l.radarCol);
    take(m_lineTexidx, l.texIdx);
    take(m_lineTexmaps, l.texMapsMul);
    // The map folder is taken only when the client folder reports maps; otherwise the field keeps
    // its previous folder.
    if (folder.hasMaps())
        m_lineMapDir->setText(l.mapDir);
    // Every absent file goes into a single warning rather than one box per file; nothing is stored
    // until the user presses OK.
    const QStringList missing = folder.missing();
    if (!missing.isEmpty()) {
        Messages::warning(this, QStringLiteral("Client folder"),
                          QStringLiteral("These game files are not in ") + dir + QStringLiteral(":\n")
                              + missing.join(u'\n'));
    }
}
