// A display server's clock read on the layer's: the server stamps each
// input event as it happens (milliseconds, wrapping at 32 bits), and a
// message carries that time, so that a thread busy between two clicks does
// not set them apart by its delay in reading them.
//
// An event read at local time `read` happened then at the latest, so the
// least difference between reading and server time seen over the
// connection is the nearest bound on the clocks' offset: events read late
// do not move it, one read promptly (or the server's answer to a request of
// ours, at connection) brings it down. A mapped time is never later than
// its reading.
#pragma once

#include <cstdint>

#include "platform/win32/windows_types.h"

namespace kwin {

class DisplayClock {
 public:
  // The layer's time of an event the server stamped `server`, read at
  // `read`; an event sent by another client (its time is what that client
  // wrote) is mapped but teaches nothing.
  DWORD Local(DWORD server, DWORD read, bool learn = true) {
    const DWORD offset = read - server;
    if (learn && (!known_ || int32_t(offset - offset_) < 0)) offset_ = offset, known_ = true;
    if (!known_) return read;
    // A time said to be later than its reading is taken as read.
    const DWORD local = server + offset_;
    return int32_t(read - local) < 0 ? read : local;
  }
  // The server's time at local time `now`, as the events seen tell it.
  DWORD Server(DWORD now) const { return known_ ? now - offset_ : now; }
  void Reset() { known_ = false, offset_ = 0; }

 private:
  DWORD offset_ = 0;
  bool known_ = false;
};

}  // namespace kwin
