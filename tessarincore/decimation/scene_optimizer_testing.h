// What the tests of the scene optimizer replace: how a long operation starts
// its worker thread, so that a refused thread can be shown to be handled.
#pragma once

#include "qorltools/runtime/xthread.h"

using OptimizerThreadStarter = CXThread* (*)(XTHREAD_FUNCTION function, void* user);

// Installs starter (null: the normal one); returns the previous one.
OptimizerThreadStarter SetOptimizerThreadStarter(OptimizerThreadStarter starter);
