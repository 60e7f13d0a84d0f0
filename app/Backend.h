#pragma once

#include "app/CellTypes.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

// The views' window on the system: cell models, live values and screen state.
class Backend : public QObject
{
    Q_OBJECT

public:
    enum CellType { TEXT = 0, ANALOGUE = 1, GRAPH = 2, BAR = 3 };
    Q_ENUM(CellType)

    enum Condition { LESS_THAN = 0, EQUAL = 1, GREATER_THAN = 2 };
    Q_ENUM(Condition)

    enum AnalogueOverride {
        NONE = 0,
        SPEED = 1,
        DEPTH = 2,
        HEADING = 3,
        AWA = 4,
        TWA = 5,
        CLOCK = 6,
        RUDDER = 7,
        DIRECTION = 8,
        PROP = 9,
        RPM = 10,
    };
    Q_ENUM(AnalogueOverride)

    enum State {
        DATA = 0,
        MENU = 1,
        MENU_EDIT = 2,
        MENU_COLOUR = 3,
        MENU_CELL_PREVIEW = 4,
        MENU_SUBSELECT = 5,
        MENU_EVENTLOGS = 6,
        SELECT = 7,
        ALARM = 8,
        TEST = 9,
    };
    Q_ENUM(State)

    // One colour rule of a cell.
    struct Rule
    {
        int channel = -1;
        double value = 0;
        Condition condition = EQUAL;
        QColor colourBackground = QColor(Qt::white);
        QColor colourHeading = QColor(Qt::black);
        QColor colourData = QColor(Qt::black);
        QColor colourMisc = QColor(Qt::black);
    };

    // One cell of a page; the first channel of the list is the one shown.
    struct Cell
    {
        int index = -1;
        QVariantList channel;
        CellType type = TEXT;
        QString heading = QStringLiteral("Select Channel");
        QString dataString = QStringLiteral(" OFF");
        double dataVal = 0;
        QColor colourBorder = QColor(Qt::black);
        QColor colourBackground = QColor(Qt::white);
        QColor colourHeading = QColor(Qt::black);
        QColor colourData = QColor(Qt::black);
        QColor colourMisc = QColor(Qt::black);
        GraphPeriod graphperiod = PERIOD_5MIN;
        AnalogueOverride analogueOverride = NONE;
        double max = 100;
        double min = 0;
        QList<Rule> rules;
        int x = 0;
        int y = 0;
        int spanX = 0;
        int spanY = 0;
    };

    // One value update of one channel.
    struct CellData
    {
        int channel = -1;
        QString dataString = QStringLiteral(" OFF");
        double dataVal = 0;
    };

    explicit Backend(QObject *parent = nullptr);

    // Cell, cell list and value update travel through queued and by-name connections.
    static void registerMetaTypes();
};

Q_DECLARE_METATYPE(Backend::Cell)
Q_DECLARE_METATYPE(Backend::CellData)
