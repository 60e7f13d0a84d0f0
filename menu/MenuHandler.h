#pragma once

#include "menu/MenuDefines.h"
#include "network/NetworkTypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class Backend;
class DataStore;
class SingleShotTimer;

// The menu controller. The application state machine owns the keys: it calls these
// slots on entering its menu states and follows the signals below to choose the screen.
// The controller keeps the position in the menu tree (MenuDefines.h), runs the tree's
// callables and publishes what the menu views draw through the Backend.
//
// Every index it is handed (entries, rows, options) is checked against the live list,
// and its stacks are never popped empty: a stray index is treated as nothing.
class MenuHandler : public QObject
{
    Q_OBJECT

public:
    MenuHandler(Backend *backend, DataStore *store, QObject *parent);

    // The type of the open page; 6 while a list is shown.
    [[nodiscard]] virtual int GetCurrentPageType();
    // The cell chosen on screen (Backend "cellIndex"); -1 when none is.
    [[nodiscard]] virtual int GetCurrentCell();
    // True while the man-overboard page is shown (Backend "MOB").
    [[nodiscard]] virtual bool GetMOB();
    // The open page; null while a list is shown.
    [[nodiscard]] virtual MenuPagePtr getCurrentPage();
    // The page directly under the open one; null when there is none.
    [[nodiscard]] virtual MenuPagePtr getParentPage();
    // Asks the next draw to rebuild the rows of what it draws.
    virtual void redraw();
    [[nodiscard]] virtual bool isRedraw();

    // The menu was left by any road (page key, time-out, man overboard): the data rows
    // stop refreshing and no row stays open.
    void menuLeft();

    // The list shown, or the list the open pages were opened from; null before the
    // menu is first entered.
    [[nodiscard]] MenuListPtr getCurrentList() const { return currentList; }

public slots:
    virtual void enterMenu();
    virtual void enterCellEditMenu();
    virtual void enterSubMenu();
    virtual void backMenu();
    virtual void openOption();
    virtual void openDigit();
    virtual void closeDropDown();
    virtual void saveSetting();
    virtual void incrementMenuIndex();
    virtual void decrementMenuIndex();
    virtual void RecieveTimer(unsigned short time);
    virtual void RemoteDisplay(s_RemoteDisplay display);
    virtual void RemoteDisplaySerial(eSenderId id, unsigned char instance, QString serial);
    // Rebuilds and redraws what is shown at once.
    virtual void redrawNow();

    void drawEditMenu(int nextIndex);
    void drawDataMenu();

signals:
    void exitMenu();
    void backMenuSignal();
    void startMenuTimeout();
    void stopMenuTimeout();
    void forceBootload();
    void enterEditMenu();
    void enterPreviewMenu();
    void enterColourMenu();
    void enterSubSelectMenu();
    void enterEventLogs();
    void cancelTransition();
    void toggleTestPage(bool show);
    void Dropdown();
    void Numeric();
    void TriggerMOB();
    void SilenceMOB();
    void ClearMOB();
    void getTimer();
    void setTimer(unsigned short time);
    void startTimer();
    void stopTimer();
    void syncTimer();
    void freezeTimer();
    void RemoteDisplayStart(fastnet_node_t to, unsigned char page);
    void RemoteDisplaySet(fastnet_node_t to, unsigned char index, unsigned short origin,
                          unsigned char channel, QString label);
    void RemoteDisplayEnd(fastnet_node_t to);
    void RemoteDisplaySerialRequest(eSenderId id, unsigned char instance);

private:
    void drawMenu(int index);
    void openSubPage(MenuPagePtr page, bool back);
    void openDropDown();
    void openNumeric();

    // Shared by both menu roots: a fresh start with nothing open.
    void enterRoot(const MenuListPtr &root);
    // Writes one of the Backend's menu properties by name.
    void writeBackend(const char *property, const QVariant &value);
    [[nodiscard]] int readBackend(const char *property) const;
    [[nodiscard]] int popIndex(int fallback);
    // Closes an open row (its digit first) without drawing, dropping its saved indices.
    void dropOpenRow();
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] QSharedPointer<MenuPageItem> rowAt(int index) const;
    [[nodiscard]] QSharedPointer<MenuPageItem> openRow() const;
    [[nodiscard]] QVariantMap rowMap(const QSharedPointer<MenuPageItem> &row);
    void step(bool down);
    void stepDigitValue(const MenuPageItemNumeric &row, bool down);
    void onDataTick();

    bool needsPopulate = false;
    bool timeoutArmed = true;
    int editValue = 0;
    Backend *backend;
    DataStore *dataStore;
    QList<int> indexStack;
    MenuPagePtr openPage;
    QList<MenuPagePtr> pageStack;
    MenuListPtr currentList;
    SingleShotTimer *dataTimer;
};
