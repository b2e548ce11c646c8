// Reads arbitrary bytes through the archive's string, count and class
// readers: after the option byte (bit 0: a stream that cannot say how much
// is left), each byte chooses the next item to read, narrow text, wide text,
// a count or a class, until the stream refuses one. A malformed input may be
// refused, never read out of bounds nor answered with an allocation the
// stream cannot back.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

namespace {

constexpr uint8_t kUnknownLength = 1;
enum Item : uint8_t { kNarrow = 0, kWide = 1, kCount = 2, kClass = 3 };

// Reads one item of each chosen kind while the stream lasts; the choices
// come from the stream itself.
void ReadItems(CXArchive& ar) {
  for (int items = 0; items < 4096; ++items) {
    uint8_t choice = 0;
    ar >> choice;
    switch (Item(choice & 3)) {
      case kNarrow: {
        CXTString<char> s;
        ar >> s;
        break;
      }
      case kWide: {
        CXTString<wchar_t> s;
        ar >> s;
        break;
      }
      case kCount:
        ar.ReadCount();
        break;
      case kClass:
        ar.ReadClass(nullptr, nullptr, nullptr);
        break;
    }
  }
}

std::vector<std::pair<std::string, fuzz::Bytes>> Seeds() {
  const auto seed = [](uint8_t options, const std::function<void(CXArchive&)>& write) {
    return fuzz::Seed(options, 3, write);
  };
  const auto texts = [](CXArchive& ar) {
    ar << uint8_t(kNarrow) << CXTString<char>("plain text");
    ar << uint8_t(kWide) << CXTString<wchar_t>(L"wide \u00e9\u4e2d\U0001F600");
    ar << uint8_t(kCount);
    ar.WriteCount(70000);
    ar << uint8_t(kNarrow) << CXTString<char>(std::string(300, 'x').c_str());
    ar << uint8_t(kWide) << CXTString<wchar_t>(std::wstring(70000, L'w').c_str());
  };
  return {
      {"texts", seed(0, texts)},
      {"texts_unknown", seed(kUnknownLength, texts)},
      {"empty_texts", seed(0, [](CXArchive& ar) { ar << uint8_t(kNarrow) << CXTString<char>() << uint8_t(kWide) << CXTString<wchar_t>(); })},
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::Read(data + 1, size - 1, data[0] & kUnknownLength, 3, ReadItems);
  return 0;
}
