/*
 * Hands out the timers behind the SingleShotTimer seam: SingleShotTimer::create asks a factory
 * stored by SingleShotTimerFactory::install, and without one builds a QtSingleShotTimer, which
 * passes every call to the QTimer it holds and re-emits that timer's timeout as its own.
 */
#include "app/SingleShotTimer.h"

#include <QTimer>

#include <atomic>

namespace {

class QtSingleShotTimer final : public SingleShotTimer
{
public:
    explicit QtSingleShotTimer(QObject *parent)
        : SingleShotTimer(parent)
        , m_timer(this)
    {
        m_timer.setSingleShot(true);
        // Key repeats 50 ms apart: a coarse timer's 5 % slack would be felt.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &SingleShotTimer::timeout);
    }

    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }
    void setInterval(int ms) override { m_timer.setInterval(ms); }
    void setRepeating(bool repeating) override { m_timer.setSingleShot(!repeating); }

private:
    QTimer m_timer;
};

// Stored with release and loaded with acquire, so a factory installed on one thread is seen fully
// built by create on another; nullptr means real timers.
std::atomic<SingleShotTimerFactory *> installedFactory { nullptr };

} // namespace

SingleShotTimer *SingleShotTimer::create(QObject *parent)
{
    if (SingleShotTimerFactory *factory = installedFactory.load(std::memory_order_acquire))
        return factory->create(parent);
    return new QtSingleShotTimer(parent);
}

void SingleShotTimerFactory::install(SingleShotTimerFactory *factory)
{
    installedFactory.store(factory, std::memory_order_release);
}
