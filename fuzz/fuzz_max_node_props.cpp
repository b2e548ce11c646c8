// Reads arbitrary bytes as the user-property text of a 3ds Max node (each
// byte pair one wide character) and restores the modifier's per-context
// values from it, then writes them back and reads them again: a key
// without value, a value that does not parse or is out of range, or lines
// without end must never crash and never give a value that is no number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "appplugins/max/max_modifier_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  INode node;
  node.SetUserPropBuffer(text.c_str());
  maxplugin::TessarinData read;
  read.ReadProperties(node);
  if (!std::isfinite(read.soloRatio) || !std::isfinite(read.magicSimilarity)) std::abort();
  read.WriteProperties(node);
  maxplugin::TessarinData again;
  again.ReadProperties(node);
  if (again.magicMode != read.magicMode || again.magicTarget != read.magicTarget || again.soloRatio != read.soloRatio)
    std::abort();
  return 0;
}
