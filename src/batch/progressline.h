#pragma once

#include <QString>

// A percentage line on standard error that updates in place while a long
// command runs; silent when standard error is not a terminal, so logs and
// pipes get only the command's results.
class ProgressLine
{
public:
    explicit ProgressLine(const QString &label, qint64 total);
    ~ProgressLine();

    void advance(qint64 done);
    // Ends the line, so the next output starts on a fresh one.
    void finish();

private:
    QString m_label;
    qint64 m_total;
    int m_shown = -1;
    bool m_enabled;
};
