#pragma once

#include <QString>

#include <string>

namespace NetworkUtils {
// The interface that carries the display network, "eth0" when none does.
[[nodiscard]] std::string GetInternalInterfaceName();

// The state words of an interface's IFF_* flags, as the log shows them:
// "LOWER_UP,MULTICAST,RUNNING,UP" (each word only when its flag is set; "DOWN" last
// when the interface is not up).
[[nodiscard]] QString InterfaceFlagWords(unsigned int flags);
} // namespace NetworkUtils
