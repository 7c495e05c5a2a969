/*
 * Draws a percentage on one line of standard error, but only when standard error is a terminal.
 * Each change rewrites the line after a carriage return, and finish() closes it with a single
 * newline.
 */
#include "batch/progressline.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

ProgressLine::ProgressLine(const QString &label, qint64 total)
    : m_label(label)
    , m_total(total)
    , m_enabled(isatty(fileno(stderr)) == 1)
{
}

ProgressLine::~ProgressLine()
{
    finish();
}

void ProgressLine::advance(qint64 done)
{
    if (!m_enabled || m_total <= 0)
        return;
    const int percent = int(std::min<qint64>(100, done * 100 / m_total));
    // Redraws only when the whole percentage changes: 250 of 1000 and 251 of 1000 both give 25.
    if (percent == m_shown)
        return;
    m_shown = percent;
    std::fprintf(stderr, "\r%s: %3d%%", qPrintable(m_label), percent);
    std::fflush(stderr);
}

void ProgressLine::finish()
{
    if (m_enabled && m_shown >= 0)
        std::fputc('\n', stderr);
    // Resetting to -1 makes a second finish(), such as the destructor's, print no extra newline.
    m_shown = -1;
}
