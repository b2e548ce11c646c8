#pragma once

// The foundation library's version text, as "13.0.0".
const char* QorlToolsVersion();
