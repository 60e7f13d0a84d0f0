#pragma once

#include "app/CellTypes.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// What a cell shows for a channel that has no current value; the menu's sensor rows show
// it too, for a sensor that could not be read.
inline const QString kNoValueText = QStringLiteral(" OFF");

// The views' window on the system: cell models, live values and screen state. It
// decides nothing: other objects write its properties by name and call its slots, and
// the views only read. A property write notifies only when the value really changes.
class Backend : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int menuIndex MEMBER m_menuIndex NOTIFY menuIndexEmitted)
    Q_PROPERTY(int cellIndex MEMBER m_cellIndex NOTIFY cellIndexEmitted)
    Q_PROPERTY(int digit MEMBER m_digit NOTIFY digitEmitted)
    Q_PROPERTY(int openDropdown MEMBER m_openDropdown NOTIFY openDropdownEmitted)
    Q_PROPERTY(int currentPage MEMBER m_currentPage NOTIFY currentPageEmitted)
    Q_PROPERTY(State state MEMBER m_state NOTIFY stateChange)
    Q_PROPERTY(Qt::ScreenOrientation orientation MEMBER m_orientation NOTIFY orientationChange)
    Q_PROPERTY(bool MOB MEMBER m_mob NOTIFY mobEmitted)
    Q_PROPERTY(bool MOB_Show MEMBER m_mobShow NOTIFY mobShowEmitted)
    Q_PROPERTY(bool alarm MEMBER m_alarm NOTIFY alarmEmitted)
    Q_PROPERTY(bool alarm_Show MEMBER m_alarmShow NOTIFY alarmShowEmitted)
    Q_PROPERTY(bool warning MEMBER m_warning NOTIFY warningEmitted)
    Q_PROPERTY(bool keylock MEMBER m_keylock NOTIFY keylockEmitted)
    Q_PROPERTY(bool darkMode MEMBER m_darkMode NOTIFY darkModeEmitted)
    Q_PROPERTY(QString warningTitle MEMBER m_warningTitle NOTIFY warningTitleEmitted)
    Q_PROPERTY(QColor preset1 MEMBER m_preset1 NOTIFY preset1Emitted)
    Q_PROPERTY(QColor preset2 MEMBER m_preset2 NOTIFY preset2Emitted)
    Q_PROPERTY(QColor preset3 MEMBER m_preset3 NOTIFY preset3Emitted)
    // The event-log folder below the home, as the URL the event-log viewer lists.
    Q_PROPERTY(QString eventLogFolder READ eventLogFolder CONSTANT)

public:
    [[nodiscard]] static QString eventLogFolder();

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
        QString dataString = kNoValueText;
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
        QString dataString = kNoValueText;
        double dataVal = 0;
    };

    explicit Backend(QObject *parent = nullptr);

    // Cell, cell list and value update travel through queued and by-name connections.
    static void registerMetaTypes();

    // Milliseconds on the clock that never steps, by which the views measure how old a
    // value is: the wall clock is set from the network and steps.
    Q_INVOKABLE double monotonicMs() const;

public slots:
    virtual void sendData(Backend::CellData data);
    virtual void populateGrid(QList<Backend::Cell> cells);
    virtual void populateMOB(bool showMOB, QList<Backend::Cell> cells);
    virtual void showAlarm(bool show);
    virtual void menuTheme(bool dark);
    virtual void changeOrientation(Qt::ScreenOrientation orientation);
    virtual void changePage(int page);

signals:
    void requestNewGraph(int cellIndex);
    void mobEmitted();
    void mobShowEmitted();
    void alarmEmitted();
    void alarmShowEmitted();
    void warningEmitted();
    void warningTitleEmitted();
    void keylockEmitted();
    void darkModeEmitted();
    void currentPageEmitted();
    void preset1Emitted();
    void preset2Emitted();
    void preset3Emitted();
    void testPageText(QString text, QString offset);
    void RequestTestPageText();
    void alarmModelEmitted(QString Title, int Channel);
    void gridModelEmitted(QList<QVariantMap> model);
    void mobModelEmitted(QList<QVariantMap> model);
    void updateCell(int channel, QVariantMap data);
    void stateChange();
    void menuModelEmitted(QString title, QStringList model);
    void menuIndexEmitted();
    void cellIndexEmitted();
    void digitEmitted();
    void menuDataModelEmitted(QList<QVariantMap> data);
    void menuEditModelEmitted(QString title, QList<QVariantMap> model);
    void menuColourModelEmitted(QString title, QList<QVariantMap> model);
    void menuPreviewModelEmitted(QString model);
    void openDropdownEmitted();
    void headingUpdate(int channel, QString heading);
    void buttonPress(int button);
    void orientationChange();
    void dataForGraph(int channel, int period, QList<QVariantMap> data);
    void toggleSplash(bool visible);
    void loadSplash(QString colour, QString imageDir);

private:
    [[nodiscard]] static QList<QVariantMap> cellMaps(const QList<Backend::Cell> &cells);

    int m_menuIndex = 0;
    int m_cellIndex = 0;
    int m_digit = -1;
    int m_openDropdown = -1;
    int m_currentPage = 0;
    State m_state = DATA;
    Qt::ScreenOrientation m_orientation = Qt::PrimaryOrientation;
    bool m_mob = false;
    bool m_mobShow = true;
    bool m_alarm = false;
    bool m_alarmShow = true;
    bool m_warning = false;
    bool m_keylock = false;
    bool m_darkMode = false;
    QString m_warningTitle;
    QColor m_preset1 = QColor(0xff, 0x80, 0x80);
    QColor m_preset2 = QColor(0x80, 0xff, 0x80);
    QColor m_preset3 = QColor(0x80, 0x80, 0xff);
};

Q_DECLARE_METATYPE(Backend::Cell)
Q_DECLARE_METATYPE(Backend::CellData)
