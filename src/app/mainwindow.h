#pragma once

#include <QMainWindow>

class MulSettings;
class QMdiArea;
class QProgressBar;

// The editor's main window and composition root: it owns every long-lived
// object of the program and the workspace that holds the facet windows.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QMdiArea *workspace() const { return m_workspace; }
    QProgressBar *progressBar() const { return m_progress; }
    MulSettings *locations() const { return m_locations; }

public slots:
    void statusBarText(const QString &text);
    void startMap(int total);
    void startSta(int total);
    void updateProgress(int value);
    void reset();
    void setMulDir();

private:
    QMdiArea *m_workspace = nullptr;
    QProgressBar *m_progress = nullptr;
    MulSettings *m_locations = nullptr;
};
