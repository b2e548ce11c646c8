#include "bitmapqorl/viewer2d/movie_player.h"

#include <mutex>
#include <unordered_map>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/avi_file.h"
#include "bitmapqorl/io2d/shockwave_flash.h"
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

// A Flash movie played through the viewer's own Flash control: each frame
// is the player's picture at the size the movie's file is read at (800 x
// 600), over white, as the Flash parser draws it.
class CFlashMoviePlayer : public CMoviePlayer {
 public:
  bool Open(const CXTString<wchar_t>& path) {
    m_path = path;
    if (!m_control.SetMovie(path) || m_control.GetTotalFrames() < 1) return false;
    m_control.SetBackgroundColor(0xFFFFFF);
    return m_control.StartPlayer();
  }
  int GetFrameCount() const override { return int(m_control.GetTotalFrames()); }
  CLayerBitmap* GetFrame(int index) override {
    if (index < 0 || index >= GetFrameCount()) return nullptr;
    m_control.SetFrameNum(index);
    CXTString<wchar_t> error;
    rgbBitmap* picture = m_control.DrawFrame(error);
    if (picture == nullptr) return nullptr;
    auto* image = new CLayerBitmap();
    image->AddLayer(picture);
    image->SetFileFrameInfo(unsigned(index), unsigned(GetFrameCount()));
    // The frame is of the movie's file, as the driver's frames are.
    C2DIo::SetFileAttributes(image->GetCustomData(), m_path, FCC("FLAS"));
    return image;
  }
  double GetRate() const override {
    const double rate = m_control.GetMovieHeader().frameRate;
    return rate > 0.0 ? rate : kDefaultRate;
  }

 private:
  CXTString<wchar_t> m_path;
  CShockwaveFlash m_control;
};

std::unique_ptr<CMoviePlayer> MakeFlashPlayer(const CXTString<wchar_t>& path) {
  auto player = std::make_unique<CFlashMoviePlayer>();
  if (!player->Open(path)) return nullptr;
  return player;
}

struct Makers {
  std::mutex lock;
  std::unordered_map<unsigned int, MoviePlayerMaker> byClass{{FCC("AVI "), &MakeAviPlayer},
                                                             {FCC("FLAS"), &MakeFlashPlayer}};
};

Makers& TheMakers() {
  static Makers makers;
  return makers;
}

MoviePlayerMaker MakerOf(unsigned int classId) {
  Makers& m = TheMakers();
  MoviePlayerMaker maker = nullptr;
  {
    std::lock_guard guard(m.lock);
    const auto it = m.byClass.find(classId);
    if (it != m.byClass.end()) maker = it->second;
  }
  // Flash movies play only where the player's files are.
  if (maker == &MakeFlashPlayer && !CShockwaveFlash::IsPlayerInstalled()) return nullptr;
  return maker;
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
