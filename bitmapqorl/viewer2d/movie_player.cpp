#include "bitmapqorl/viewer2d/movie_player.h"

#include <mutex>
#include <unordered_map>

#include "bitmapqorl/io2d/avi_file.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "qorltools/files/file_registry.h"

namespace {

constexpr double kDefaultRate = 25.0;

// An AVI movie read through the 2D driver, kept open for the playback.
class CAviMoviePlayer : public CMoviePlayer {
 public:
  explicit CAviMoviePlayer(const CXTString<wchar_t>& path)
      : m_io(CFileNameSpec(path, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr) {}
  bool Open() {
    if (m_io.PrepareReading() != IO_BITMAP_READY) return false;
    m_avi = dynamic_cast<aviIO*>(m_io.GetParser());
    return m_avi != nullptr && m_avi->GetFrameNbr() > 0;
  }
  int GetFrameCount() const override { return m_avi->GetFrameNbr(); }
  CLayerBitmap* GetFrame(int index) override {
    return index >= 0 && index < GetFrameCount() ? m_io.Read(index) : nullptr;
  }
  double GetRate() const override {
    const double rate = m_avi->GetFrameRate();
    return rate > 0.0 ? rate : kDefaultRate;
  }

 private:
  C2DIo m_io;
  aviIO* m_avi = nullptr;
};

std::unique_ptr<CMoviePlayer> MakeAviPlayer(const CXTString<wchar_t>& path) {
  auto player = std::make_unique<CAviMoviePlayer>(path);
  if (!player->Open()) return nullptr;
  return player;
}

struct Makers {
  std::mutex lock;
  std::unordered_map<unsigned int, MoviePlayerMaker> byClass{{FCC("AVI "), &MakeAviPlayer}};
};

Makers& TheMakers() {
  static Makers makers;
  return makers;
}

MoviePlayerMaker MakerOf(unsigned int classId) {
  Makers& m = TheMakers();
  std::lock_guard guard(m.lock);
  const auto it = m.byClass.find(classId);
  return it == m.byClass.end() ? nullptr : it->second;
}

}  // namespace

void RegisterMoviePlayer(unsigned int classId, MoviePlayerMaker maker) {
  Makers& m = TheMakers();
  std::lock_guard guard(m.lock);
  if (maker == nullptr)
    m.byClass.erase(classId);
  else
    m.byClass[classId] = maker;
}

bool HasMoviePlayer(unsigned int classId) { return MakerOf(classId) != nullptr; }

std::unique_ptr<CMoviePlayer> MakeMoviePlayer(const CXTString<wchar_t>& path) {
  const MoviePlayerMaker maker = MakerOf(fileGetClass(path));
  return maker != nullptr ? maker(path) : nullptr;
}
