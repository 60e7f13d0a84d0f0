#pragma once

// The pages of the system: man overboard, race timer, event logs, statistics, device
// information, network statistics, resets, and the populate of the remote-display
// list. Each call builds a new page record; the menu tree calls them once.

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
} // namespace SystemPages
