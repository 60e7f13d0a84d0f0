#pragma once

// Waits on a file descriptor without reading or writing it. A serial port's own waits read
// the line while they wait, and a read outside the port's read notification takes bytes
// whose arrival the event loop has already seen: the notification then reads nothing, and
// Qt's port takes that for a lost device.

// Waits until the descriptor is ready for events (POLLIN, POLLOUT), has hung up or failed,
// or timeoutMs (0: not at all) have passed; a signal does not end the wait early. True
// when it is ready, hung up or failed; false on time-out or for no descriptor (-1).
[[nodiscard]] bool waitForDescriptor(int descriptor, short events, int timeoutMs);

// Whether the descriptor has hung up or failed: the device behind it is gone.
[[nodiscard]] bool descriptorHungUp(int descriptor);
