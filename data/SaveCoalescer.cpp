#include "data/SaveCoalescer.h"

#include "app/SingleShotTimer.h"

#include <QCoreApplication>

SaveCoalescer::SaveCoalescer(Save save, int restMs, QObject *parent)
    : QObject(parent)
    , m_save(std::move(save))
    , m_restMs(restMs)
    , m_rest(SingleShotTimer::create(this))
{
    connect(m_rest, &SingleShotTimer::timeout, this, [this] {
        if (m_pending)
            this->save();
    });
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SaveCoalescer::flush);
}

void SaveCoalescer::request()
{
    if (m_rest->isActive())
        m_pending = true;
    else
        save();
}

void SaveCoalescer::flush()
{
    if (m_pending) {
        m_rest->stop();
        save();
    }
}

void SaveCoalescer::save()
{
    m_pending = false;
    m_save();
    m_rest->start(m_restMs);
}
