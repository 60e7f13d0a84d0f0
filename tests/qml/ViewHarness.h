#pragma once

#include "app/Backend.h"
#include "menu/MenuHandler.h"
#include "tests/support/FakeCellStore.h"
#include "tests/support/Fakes.h"
#include "tests/support/StandIns.h"

#include <QObject>
#include <QVariantList>

#include <memory>

// Drives the real back end from QML tests: pages and values go through a fake store
// wired to the back end as start-up wires them. The store's start touches nothing of the
// machine: the board's inputs are stand-ins below the test's home, and the boot loader's
// tool is only recorded.
class ViewHarness : public QObject
{
    Q_OBJECT

public:
    explicit ViewHarness(Backend *backend, QObject *parent = nullptr);

    // A fresh store and a back end at its start-up values (state DATA, landscape).
    Q_INVOKABLE void reset();

    // Shows a page of cells: rectangles "column row spanX spanY" separated by commas,
    // their channels and, optionally, their cell types.
    Q_INVOKABLE void showPage(int page, const QString &layout, const QVariantList &channels,
                              const QVariantList &types = {});
    // The same with one colour rule on one cell: a background and heading colour while
    // the rule holds.
    Q_INVOKABLE void showPageWithRule(int page, const QString &layout, const QVariantList &channels,
                                      int cell, int ruleChannel, int condition, double value,
                                      const QString &background, const QString &heading);
    Q_INVOKABLE void showNineCells(const QVariantList &channels);
    Q_INVOKABLE void showMOBPage(bool show, const QString &layout, const QVariantList &channels);
    Q_INVOKABLE void changePage(int page);
    Q_INVOKABLE void sendValue(int channel, const QString &text, double value);
    Q_INVOKABLE void setTitle(int channel, const QString &title);
    // Runs the event loop for ms as the program's own runs, pass after pass: a test's wait
    // deletes the objects let go in one pass before the next, which the program does not.
    Q_INVOKABLE void runEventLoop(int ms);
    // Writes a back-end property by name, as the state machine and the menu do.
    Q_INVOKABLE void write(const QString &property, const QVariant &value);
    // A log folder of this process below the test's home (the software and OpenGL runs
    // share the home): its URL; writing (or appending to) one file; removing its files.
    Q_INVOKABLE QString logFolderUrl() const;
    Q_INVOKABLE bool writeLog(const QString &name, const QString &text, bool append = false);
    Q_INVOKABLE void clearLogs();
    // A graph item's trace as {x, y} objects (y NaN where it has no value).
    Q_INVOKABLE QVariantList graphTrace(QObject *graph) const;
    // What the board and its microcontroller report of themselves, for the About page.
    Q_INVOKABLE void setIdentity(const QString &address, const QString &serial,
                                 const QString &mainVersion, const QString &bootVersion);
    // Opens a page of the real menu tree through the real menu controller, entry by entry
    // from the main menu by the entries' titles, and shows it: false when one is missing.
    Q_INVOKABLE bool openMenuPage(const QStringList &titles);
    // A display on the bus answering the menu's discovery at a node, as "Display (node)".
    Q_INVOKABLE void addRemoteDisplay(int node);
    // The boxes of a graph item's value labels where the item shows them, as the
    // 64-bit board's painter (framebuffer) or the 32-bit board's (image) draws its state.
    Q_INVOKABLE QVariantList graphLabelBoxes(QObject *graph, bool framebuffer) const;
    // Every ready-made page layout, of one orientation.
    Q_INVOKABLE QStringList pageLayouts(bool portrait) const;
    // A wait of ms, the time scale longer traced (tests/support/TimeScale.h).
    Q_INVOKABLE int scaledMs(int ms) const;

private:
    Backend *m_backend;
    StandIns::Scoped m_standIns;
    RecordingCommandRunner m_commands;
    std::unique_ptr<FakeCellStore> m_store;
    // Declared after the store it reads, so that it goes first.
    std::unique_ptr<MenuHandler> m_menu;
};
