#pragma once

// Gives the display the fixed address 172.16.39.<host>/16: writes the network service's
// file, stores the address and has the service reconfigure the interface. The two
// service commands run one after the other off the GUI thread, each with a time limit,
// so that the keypad and the microcontroller's heartbeat are answered meanwhile.

#include <QString>

class DataStore;

namespace AddressChange {

// The service's folder: $ZELVO_NETWORKD_DIR, else "/etc/systemd/network".
[[nodiscard]] QString networkFolder();

// The file text for host number `host`.
[[nodiscard]] QByteArray fileText(int host);

// False, with a warning logged, when host is outside 0..255 or the file could not be
// written: then nothing is stored and no command runs.
bool apply(DataStore *store, int host);

// Blocks until the commands of every change made so far have ended.
void waitForCommands();

} // namespace AddressChange
