// The tolerances the reduction engine measures with, named with their reason.
#pragma once

#include <numbers>

// Normals of one point further apart than this angle (radians, 10 degrees)
// are a break when the reduction is given no threshold of its own.
inline constexpr double kDefaultNormalThreshold = std::numbers::pi / 18;

// Two corner values of a channel (texture coordinates, normals) closer than
// this are one value where a contraction merges them.
inline constexpr float kSameCornerValueDistance = 0.005f;

// A constraint-plane weight at or below this adds nothing to a quadric.
inline constexpr double kLeastConstraintWeight = 0.005;

// A vector shorter than this has no direction to normalise to.
inline constexpr double kZeroVectorLength = 1e-15;

// The quality box is the object's box grown on each side by this share of
// its extent, so that points on the box itself still grade inside it.
inline constexpr double kQualityBoxMargin = 0.05;
