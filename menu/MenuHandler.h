#pragma once

#include "network/NetworkTypes.h"

#include <QObject>
#include <QString>

class Backend;
class DataStore;

// The menu controller. The application state machine owns the keys: it calls these
// slots on entering its menu states and follows the signals below to choose the screen.
//
// Until the menu tree exists the controller holds no lists or pages: the menu opens
// empty, arms and re-arms the inactivity time-out, and the page key at the top leaves
// it again, so that the keypad can never be caught in the menu.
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
    // Asks the next draw to rebuild the rows of what it draws.
    virtual void redraw();
    [[nodiscard]] virtual bool isRedraw();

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
    // Shared by both menu roots: a fresh start with nothing open.
    void enterRoot();
    // Writes one of the Backend's menu properties by name.
    void writeBackend(const char *property, const QVariant &value);

    bool needsPopulate = false;
    bool timeoutArmed = true;
    int editValue = 0;
    Backend *backend;
    [[maybe_unused]] DataStore *dataStore; // for the menu tree's callbacks
};
