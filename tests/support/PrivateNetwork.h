#pragma once

#include <QString>

// Moves this process into a network namespace of its own with a veth pair, v0 on
// 172.16.1.5/16 (the display subnet) and v1 its peer, both up, and loopback up, so a
// test can use the display network's real group and ports and nothing leaves the
// namespace. Call it before any thread exists, so every thread lives in the namespace.
// Answers why the machine refused, or an empty text when the namespace stands.
QString enterPrivateNetwork();
