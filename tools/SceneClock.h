#pragma once

#include "data/Seams.h"
#include "tests/support/FakeTimers.h"

#include <QVariantAnimation>

#include <memory>

// The one clock of a screenshot scene. Qt Quick's animations and QML timers, the
// program's single-shot timers and its wall and monotonic clocks all stand still until
// the tool moves this clock on, in frames of a fixed length. So every run of a scene sees
// the same times in the same order, and a picture taken once the longest animation has
// run its course shows every needle, card and key at rest.
//
// Made after the application object and before the program's objects, whose timers and
// animations it must own from their start.
class SceneClock final : public Clock
{
public:
    // The scene's wall clock starts at wallMs.
    explicit SceneClock(qint64 wallMs);
    ~SceneClock() override;
    SceneClock(const SceneClock &) = delete;
    SceneClock &operator=(const SceneClock &) = delete;

    // Moves the clock ms on, frame by frame, delivering after each frame what it set off.
    void advance(qint64 ms);

    [[nodiscard]] qint64 wallMs() const override { return m_wallStart + m_timers.now(); }
    [[nodiscard]] qint64 monotonicMs() const override { return kMonotonicStart + m_timers.now(); }
    // Moves the scene's wall clock only: the machine's clock is never set.
    bool setWallMs(qint64 epochMs) override;

    static constexpr qint64 kFrameMs = 16;

private:
    class Driver;

    static constexpr qint64 kMonotonicStart = 1000;

    qint64 m_wallStart;
    FakeTimers m_timers;
    std::unique_ptr<Driver> m_driver;
    // While only QML timers run, Qt times them with a timer of the machine instead of the
    // animation driver; an endless animation of nothing keeps the driver, and so this
    // clock, in charge of them.
    QVariantAnimation m_keepDriving;
};
