#pragma once

// Waits on a file descriptor without reading or writing it. A serial port's own waits read
// the line while they wait, and a read outside the port's read notification takes bytes
// whose arrival the event loop has already seen: the notification then reads nothing, and
// Qt's port takes that for a lost device.

// Waits until the descriptor is ready for events (POLLIN, POLLOUT), has hung up or failed,
// or timeoutMs (0: not at all) have passed; a signal does not end the wait early. True
// when it is ready, hung up or failed; false on time-out or for no descriptor (-1).
[[nodiscard]] bool waitForDescriptor(int descriptor, short events, int timeoutMs);

// Whether the device behind the descriptor is gone, and how poll says so: hung up (POLLHUP,
// which a hung-up terminal reports with POLLERR), failed (POLLERR alone), or no open
// descriptor (POLLNVAL). None for no descriptor (-1).
enum class DescriptorLoss { None, HungUp, Failed, NotOpen };
[[nodiscard]] DescriptorLoss descriptorLoss(int descriptor);
