#pragma once

// The pages of the system: man overboard, race timer, event logs, statistics, device
// information with the hidden service page, network statistics, resets, and the
// populate of the remote-display list (RemoteDisplays.h). Each call builds a new page
// record; the menu tree calls them once.

#include "menu/MenuDefines.h"

namespace SystemPages {
MenuPagePtr manOverboard();
MenuPagePtr timer();
MenuPagePtr eventLogs();
MenuPagePtr statistics();
MenuPagePtr aboutDevice();
MenuPagePtr reset();
MenuPagePtr networkStatistics();
void populateRemoteDisplays(DataStore *store, MenuHandler *menu, Backend *backend);

// The texts of the information rows.
[[nodiscard]] QString upTimeText(qint64 milliseconds);
[[nodiscard]] QString runtimeText(qint64 minutes);
[[nodiscard]] QString osVersionText(unsigned short version);
} // namespace SystemPages

// The race timer's start value, as it last reported it or the user last set it.
extern int TimerValue;

namespace MenuInterface {
void RecieveTimer(unsigned short time);
} // namespace MenuInterface
