#pragma once

#include "data/clientfolder.h"

#include <QDialog>

class QGridLayout;
class QLineEdit;
class QPushButton;

// The modal dialog that shows, edits and stores the locations of the game's
// data files. Its line edits are the one source every other part reads the
// locations from: the getters return their current text.
class MulSettings : public QDialog
{
    Q_OBJECT

public:
    explicit MulSettings(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    QString artIdx() const;
    QString artMul() const;
    QString multiIdx() const;
    QString multiMul() const;
    QString huesMul() const;
    QString tileDataMul() const;
    QString radarCol() const;
    QString mapDir() const;
    QString texIdx() const;
    QString texMapsMul() const;
    ClientFolder::Locations locations() const;
    // Shows every location of a client folder without storing them: they
    // hold for this run unless the user accepts the dialog.
    void showFolder(const QString &dir);

public slots:
    void accept() override;
    void editArtIdx();
    void editArtMul();
    void editMultiIdx();
    void editMultiMul();
    void editHues();
    void editTiledata();
    void editRadar();
    void editMapDir();
    void editTexmaps();
    void editTexidx();
    // Asks for a client folder and fills in every location it holds a file
    // for, naming the files it lacks in one message.
    void chooseClientFolder();

private:
    void buildForm();
    void fillFields();
    QPushButton *addRow(int row, const QString &labelName, const QString &labelText, QLineEdit *edit,
                        const QString &editName, const QString &buttonName);
    void pickFile(QLineEdit *edit, const QString &title);

    QLineEdit *m_lineArtMul = nullptr;
    QLineEdit *m_lineArtIdx = nullptr;
    QLineEdit *m_lineTiledata = nullptr;
    QLineEdit *m_lineHues = nullptr;
    QLineEdit *m_lineMultiMul = nullptr;
    QLineEdit *m_lineMultiIdx = nullptr;
    QLineEdit *m_lineTexmaps = nullptr;
    QLineEdit *m_lineTexidx = nullptr;
    QLineEdit *m_lineRadar = nullptr;
    QLineEdit *m_lineMapDir = nullptr;
    QPushButton *m_clientFolderButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QGridLayout *m_gridLayout = nullptr;
};
