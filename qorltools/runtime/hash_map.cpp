#include "qorltools/runtime/hash_map.h"

unsigned int NextPrime(unsigned int n) {
  if (n < 3) return n + 1;
  constexpr unsigned int kLargestPrime = 4294967291u;
  if (n > kLargestPrime) return kLargestPrime;
  unsigned int candidate = n | 1u;
  for (;; candidate += 2) {
    // Trial division by odd divisors while divisor^2 <= candidate; a
    // candidate below 9 has none and is prime.
    bool prime = true;
    for (uint64_t d = 3; d * d <= candidate; d += 2) {
      if (candidate % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return candidate;
  }
}
