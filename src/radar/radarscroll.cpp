/*
 * Builds a radar panel: the Radar widget with a scroll bar below it and one to its right. Moving a
 * bar scrolls the radar, and the radar can set the bars' values and limits. Its status text,
 * location and centre requests are passed on as this panel's signals.
 */
#include "radar/radarscroll.h"

#include "facet/facet.h"
#include "radar/radar.h"

#include <QGridLayout>
#include <QScrollBar>

#include <algorithm>

namespace {
QScrollBar *makeBar(Qt::Orientation orientation, int maximum, QWidget *parent)
{
    auto *bar = new QScrollBar(orientation, parent);
    bar->setMinimum(0);
    // The range starts as the facet's size in cells; the radar later narrows it through
    // setHorizMax and setVertMax.
    bar->setMaximum(maximum);
    bar->setValue(0);
    // A dragged slider reports its value only when released: every report
    // may compute a strip of the radar image.
    bar->setTracking(false);
    bar->setSingleStep(10);
    bar->setPageStep(100);
    return bar;
}
}

RadarScroll::RadarScroll(Facet *facet, int patchSet, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_radar(new Radar(facet, patchSet, this))
    , m_patchSet(patchSet)
{
    m_horizontal = makeBar(Qt::Horizontal, m_radar->radarImage().facetWidth(), this);
    m_vertical = makeBar(Qt::Vertical, m_radar->radarImage().facetHeight(), this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_radar, 0, 0);
    layout->addWidget(m_horizontal, 1, 0);
    layout->addWidget(m_vertical, 0, 1);

    connect(m_radar, &Radar::statusBarText, this, &RadarScroll::getStatusBarText);
    connect(m_radar, &Radar::setLocation, this, &RadarScroll::setLocation);
    connect(m_radar, &Radar::sigCenterRequest, this, &RadarScroll::sigCenterRequest);
    // qOverload picks the (int, int) signal, since GoTo also names the QPoint slot, which re-emits
    // through this connection into the radar.
    connect(this, qOverload<int, int>(&RadarScroll::GoTo), m_radar, &Radar::GoTo);
    connect(m_vertical, &QScrollBar::valueChanged, m_radar, &Radar::scrollVert);
    connect(m_radar, &Radar::sigVertMax, this, &RadarScroll::setVertMax);
    connect(m_radar, &Radar::sigHoriz, m_horizontal, &QScrollBar::setValue);
    connect(m_radar, &Radar::sigHorizMax, this, &RadarScroll::setHorizMax);
    connect(m_radar, &Radar::sigVert, m_vertical, &QScrollBar::setValue);
    connect(m_horizontal, &QScrollBar::valueChanged, m_radar, &Radar::scrollHoriz);
}

void RadarScroll::refreshRadar()
{
    m_radar->refresh(m_patchSet);
}

void RadarScroll::setHorizMax(int value)
{
    // A negative limit becomes 0, so the bar keeps a valid range.
    m_horizontal->setMaximum(std::max(0, value));
}

void RadarScroll::setVertMax(int value)
{
    m_vertical->setMaximum(std::max(0, value));
}

void RadarScroll::getStatusBarText(const QString &text)
{
    emit statusBarText(text);
}

void RadarScroll::GoTo(QPoint cell)
{
    emit GoTo(cell.x(), cell.y());
}
