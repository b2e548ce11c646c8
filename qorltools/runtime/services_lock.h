// The services lock: one recursive lock of the application services that
// guards the exit callbacks, the paths, the log and the thread tree with its
// marks, so that a holder may call any other function they guard.
#pragma once

#include "qorltools/runtime/xthread.h"

// Created on first use and kept for the whole process.
CXCriticalSection& GetServicesLock();
