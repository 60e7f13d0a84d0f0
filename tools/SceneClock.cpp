#include "tools/SceneClock.h"

#include <QAnimationDriver>
#include <QCoreApplication>

#include <algorithm>

// Qt's animation time, read from the scene's clock: it moves only when the scene's does.
class SceneClock::Driver final : public QAnimationDriver
{
public:
    explicit Driver(const FakeTimers &timers)
        : m_timers(timers)
    {
        connect(this, &QAnimationDriver::started, this, [this] { m_startedAt = m_timers.now(); });
    }

    qint64 elapsed() const override { return m_timers.now() - m_startedAt; }

private:
    const FakeTimers &m_timers;
    qint64 m_startedAt = 0;
};

SceneClock::SceneClock(qint64 wallMs)
    : m_wallStart(wallMs)
    , m_driver(std::make_unique<Driver>(m_timers))
{
    Clock::install(this);
    m_driver->install();
    m_keepDriving.setStartValue(0.0);
    m_keepDriving.setEndValue(1.0);
    m_keepDriving.setDuration(1000);
    m_keepDriving.setLoopCount(-1);
    m_keepDriving.start();
    // The driver starts in the event loop; its first frame then takes the time that
    // passed on the machine until then, before any of the program's animations runs.
    advance(kFrameMs);
}

SceneClock::~SceneClock()
{
    m_keepDriving.stop();
    m_driver->uninstall();
    Clock::install(nullptr);
}

void SceneClock::advance(qint64 ms)
{
    for (qint64 left = ms; left > 0; left -= kFrameMs) {
        QCoreApplication::processEvents();
        m_timers.advance(std::min(left, kFrameMs));
        m_driver->advance();
        QCoreApplication::processEvents();
    }
}

bool SceneClock::setWallMs(qint64 epochMs)
{
    m_wallStart = epochMs - m_timers.now();
    return true;
}
