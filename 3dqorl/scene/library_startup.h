// Start-up and shut-down of the 3D library, counted: only the first
// Init3DQorl does the work and only the matching last Close3DQorl undoes it.
//
// Flags of both calls: 0x1 no command names; 0x2 no I/O plug-ins and no
// ".xsi" type at start-up, no unloading at shut-down; 0x100 the library's
// texts join the resource chain (every call). Other bits are ignored.
#pragma once

#include "platform/win32/windows_types.h"

inline constexpr unsigned int QORL3D_NO_COMMAND_NAMES = 0x1;
inline constexpr unsigned int QORL3D_NO_IO_PLUGINS = 0x2;
inline constexpr unsigned int QORL3D_JOIN_RESOURCES = 0x100;

void Init3DQorl(unsigned int flags);
void Close3DQorl(unsigned int flags);
// The module of the library's texts, dialogs and pictures.
HINSTANCE Qorl3DResourceHandle();

// What the last shut-down saves: the 3D preferences, which belong to the
// viewer layer above; that layer installs it.
using C3DPreferencesSaver = void (*)();
void Set3DPreferencesSaver(C3DPreferencesSaver saver);
