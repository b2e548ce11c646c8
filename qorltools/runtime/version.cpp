/*
 * Returns the version text that QORLTOOLS_VERSION fixes at build time.
 */
#include "qorltools/runtime/version.h"

const char* QorlToolsVersion() { return QORLTOOLS_VERSION; }
