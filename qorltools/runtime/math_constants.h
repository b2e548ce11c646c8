// The one value of pi the libraries compute with, in double and in single
// precision (the float nearest it).
#pragma once

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr float kPiF = float(kPi);
