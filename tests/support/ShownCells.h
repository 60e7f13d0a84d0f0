#pragma once

// What the page grid of a running program shows: for the tests that start the program
// in their own process and read the cells back from its window.

#include <QMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

// Channel -> the value text its visible cell shows.
inline QMap<int, QString> shownCells(QQuickWindow *window)
{
    QMap<int, QString> shown;
    auto *grid = window->findChild<QQuickItem *>(QStringLiteral("gridMain"));
    for (QQuickItem *item : grid->childItems()) {
        if (!item->isVisible())
            continue;
        const int channel = item->property("dataStruct").toMap().value("channel").toInt();
        shown.insert(channel,
                     item->findChild<QQuickItem *>(QStringLiteral("dataLabel"))
                         ->property("text")
                         .toString());
    }
    return shown;
}
