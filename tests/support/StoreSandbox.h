#pragma once

// Everything a real DataStore touches, kept away from the machine: a temporary home
// (also the working directory), the clock, external commands, the application's quit,
// the disk sync and the board-model file. Files placed in the home before makeStore()
// are the ones a store built afterwards starts from. A store made in it saves every change
// at once; tests of the held-back saves set ZELVO_SAVE_HOLD_MS again themselves.

#include "data/DataStore.h"
#include "tests/support/Fakes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempHome.h"

#include <QJsonObject>

#include <memory>

class StoreSandbox
{
public:
    StoreSandbox();
    ~StoreSandbox();
    StoreSandbox(const StoreSandbox &) = delete;
    StoreSandbox &operator=(const StoreSandbox &) = delete;

    // The built-in configuration document, as the program carries it.
    [[nodiscard]] static QJsonObject defaultConfig();
    // A valid document holding only pages (and the man-overboard page), without
    // the optional keys, so that every reader falls back to its default.
    [[nodiscard]] static QJsonObject minimalConfig(const QJsonArray &pages,
                                                   const QJsonObject &mobPage = {});
    // A page object of cell objects, with "numberoffields" counting them.
    [[nodiscard]] static QJsonObject page(const QJsonArray &fields);

    void writeConfig(const QJsonObject &config) const;
    void writeTitles(const QJsonObject &titles) const;
    [[nodiscard]] QJsonObject readConfig() const;

    TempHome home;
    FakeClock clock;
    RecordingCommandRunner runner;
    RecordingLifecycle lifecycle;
    CountingSync sync;

private:
    ScopedEnv m_saveAtOnce { "ZELVO_SAVE_HOLD_MS", "0" };
    QByteArray m_previousModelPath;
    bool m_hadModelPath = false;
};
