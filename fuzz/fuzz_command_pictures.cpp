// Reads arbitrary bytes as the command picture cache file: the record is
// read from the preferences file, its entries are checked and stored, then
// the cache is written back and read once more. Damaged entries are
// skipped, never read out of bounds, and no size is allocated unchecked.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bitmapqorl/commands/command_pictures.h"
#include "fuzz/fuzz_support.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xplatform.h"

namespace {

const char kTarget[] = "fuzz_command_pictures";

// A cache of this build with two small pictures, as the library writes it.
fuzz::Bytes WrittenFile() {
  const std::filesystem::path& folder = fuzz::ProcessFolder(kTarget);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "seed.cache.prefs";
  CCustomData bag;
  bag.SetString(FCC("STP1"), command_pictures::BuildDate());
  bag.SetString(FCC("STP2"), command_pictures::BuildTime());
  for (unsigned int i = 0; i < 2; ++i) {
    CCustomData entry;
    entry.SetUInt(FCC("CMDI"), i + 1);
    entry.SetUInt(FCC("BMPI"), 100 + i);
    entry.SetLong(FCC("WIDH"), 2);
    entry.SetLong(FCC("HEIG"), 2);
    entry.SetULong(FCC("BKCL"), 0xFFFFFF);
    entry.SetUInt(FCC("TYPE"), i == 0 ? 0x1201u : 0x1102u | 0x800u);
    const unsigned char pixels[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
    entry.SetBinary(FCC("PXLS"), pixels, sizeof pixels);
    bag.SetCustomData(i, entry);
  }
  bag.SaveToPrefs(xFromHostName(file.string()), FCC("BMAP"), FCC("CAC2"));
  std::ifstream in(file, std::ios::binary);
  return fuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] { return std::vector<std::pair<std::string, fuzz::Bytes>>{{"cache", WrittenFile()}}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::WriteInput(kTarget, "input.cache.prefs", data, size);
  CCustomData bag;
  if (bag.LoadFromPrefs(xFromHostName(file.string()), FCC("BMAP"), FCC("CAC2"))) {
    command_pictures::LoadFromBag(bag);
    const int kept = command_pictures::GetCount();
    // What the cache writes reads back whole.
    CCustomData written;
    command_pictures::SaveToBag(written);
    command_pictures::Empty(false);
    command_pictures::LoadFromBag(written);
    if (command_pictures::GetCount() != kept) __builtin_trap();
  }
  command_pictures::Empty(false);
  return 0;
}
