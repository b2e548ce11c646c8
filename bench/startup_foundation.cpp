// The yardstick of the start-up benchmark: a program that links only the
// foundation library, starts it and stops it.
#include "qorltools/services/app_services.h"

int main() {
  InitQorlTools(0);
  CloseQorlTools(0);
  return 0;
}
