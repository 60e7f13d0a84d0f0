#pragma once

#include <QString>

// Moves this process into a network namespace of its own with only loopback, up, so
// that the display network's fixed ports are the test's alone: another test run on the
// machine binding them could not take its unicast datagrams, nor send it its own. Call
// it before any thread exists, so every thread lives in the namespace. Answers why the
// machine refused, the process then left where it was, or an empty text.
QString enterPrivateLoopback();

// As enterPrivateLoopback(), with a veth pair, v0 on 172.16.1.5/16 (the display subnet)
// and v1 its peer, both up, so a test can use the display network's real group and
// ports and nothing leaves the namespace. Answers why the machine refused, or an empty
// text when the namespace stands.
QString enterPrivateNetwork();
