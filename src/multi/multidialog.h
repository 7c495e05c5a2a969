#pragma once

#include <QDialog>
#include <QMap>

class QComboBox;

// Lets the user pick one multi of the game's multi index, listed by the names
// of "multi.xml" (or by number where it names none). Also carries the file's
// `MultiVisible` switch for the insertion.
class MultiDialog : public QDialog
{
public:
    // dataPath: multi.mul, or the multi collection package (see MultiIndex::numbers).
    MultiDialog(const QString &indexPath, const QString &dataPath, const QString &xmlPath,
                QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The multi number of the chosen entry; 0 when the list is empty.
    int selectedMulti() const;
    bool multiVisible() const { return m_multiVisible; }

private:
    QComboBox *m_comboBox = nullptr;
    QMap<int, int> m_numbers; // combo position to multi number
    bool m_multiVisible = false;
};
