#pragma once

// The other displays on the Fastnet bus: discovery by probing a fixed set of node
// addresses, the table of those that answered, the "Remote Displays" list built from it
// and one page per display that steps its page and chooses its channel.
//
// Pages and the current display refer to a display by its node, never into the table:
// discovery empties the table and every answer re-sorts it. A page whose display has not
// answered (again) keeps to the copy it took.

#include "menu/MenuDefines.h"
#include "network/NetworkTypes.h"

#include <QList>

#include <optional>

// The displays found since the last discovery start, sorted by node, then name.
extern QList<s_RemoteDisplay> remoteDisplays;

// Sorts the table and rebuilds the entries of RemoteDisplayMenu from it.
void AddDisplaysToPage();

namespace MenuInterface {
// Adds or updates the display of that node; true when it is new.
bool RemoteDisplay(s_RemoteDisplay display);
// Names the first display of that sender with the serial text, then rebuilds the list.
void RemoteDisplaySerial(eSenderId id, unsigned char instance, QString serial);
} // namespace MenuInterface

namespace RemoteDisplays {

// Longest serial text shown as a display's title.
constexpr int kTitleChars = 24;

// The populate of "Remote Displays": starts a discovery.
void populate(DataStore *store, MenuHandler *menu, Backend *backend);
// What a newly found display is sent: end of control, and its serial number asked.
void greetNew(MenuHandler *menu, const s_RemoteDisplay &display);

// The display whose page was opened last; none after a discovery start.
[[nodiscard]] std::optional<s_RemoteDisplay> current();
// "Select Channel" under a display page's "Change Channel".
[[nodiscard]] MenuPagePtr channelPage();
// The choice of channel on channelPage(): sent to the current display.
void chooseChannel(DataStore *store, MenuHandler *menu, int channel);

// The serial text as a title: no control characters, at most kTitleChars long.
[[nodiscard]] QString cleanSerial(const QString &serial);

} // namespace RemoteDisplays
