#pragma once

// A quick server and a busy client: makes a server's whole answer, close included, reach
// the client before the client's network thread has returned from sending its request.
// While a RequestHold lives, a thread that writes an HTTP GET to a socket is held right
// after that write until the peer has closed its side. It stands in for write(2) in the
// one test program that links it, so it lives beside that test and not in tests/support/.
class RequestHold
{
public:
    RequestHold();
    ~RequestHold();
    RequestHold(const RequestHold &) = delete;
    RequestHold &operator=(const RequestHold &) = delete;

    // The requests held so far: none means the hold no longer reaches the writes.
    [[nodiscard]] int held() const;
};
