// The user's session bus, where the desktop's services answer: the address
// the environment names (DBUS_SESSION_BUS_ADDRESS), else the bus socket in
// the runtime folder ($XDG_RUNTIME_DIR/bus). No bus is ever started for the
// program: where neither exists, the address is empty.
#pragma once

#include <string>

std::string SessionBusAddress();
