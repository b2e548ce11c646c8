#include "bitmapqorl/viewer2d/movie_player.h"

#include <condition_variable>
#include <mutex>
#include <thread>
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
// 600), over white, as the Flash parser draws it. Drawing a frame takes a
// while (the player plays to it from the start), so the control works on a
// thread of its own: once a frame is taken, the next is drawn while it is
// on screen.
class CFlashMoviePlayer : public CMoviePlayer {
 public:
  CFlashMoviePlayer() = default;
  CFlashMoviePlayer(const CFlashMoviePlayer&) = delete;
  CFlashMoviePlayer& operator=(const CFlashMoviePlayer&) = delete;
  ~CFlashMoviePlayer() override {
    {
      std::lock_guard guard(m_lock);
      m_stopping = true;
    }
    m_changed.notify_all();
    if (m_worker.joinable()) m_worker.join();
    if (m_picture != nullptr) m_picture->DeleteBitmap();
  }

  bool Open(const CXTString<wchar_t>& path) {
    m_path = path;
    CShockwaveFlash header;
    if (!header.SetMovie(path) || header.GetTotalFrames() < 1) return false;
    m_frames = int(header.GetTotalFrames());
    m_rate = header.GetMovieHeader().frameRate;
    m_worker = std::thread([this] { Work(); });
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_started; });
    return m_playerReady;
  }
  int GetFrameCount() const override { return m_frames; }
  CLayerBitmap* GetFrame(int index) override {
    if (index < 0 || index >= m_frames) return nullptr;
    rgbBitmap* picture = nullptr;
    {
      std::unique_lock guard(m_lock);
      if (m_done != index && m_drawing != index) {
        m_wanted = index;
        m_changed.notify_all();
      }
      m_changed.wait(guard, [&] { return m_done == index || m_stopping || !m_playerReady; });
      if (m_done != index) return nullptr;
      picture = m_picture;
      m_picture = nullptr;
      m_done = -1;
      // The next frame is drawn while this one is shown.
      m_wanted = index + 1 < m_frames ? index + 1 : 0;
    }
    m_changed.notify_all();
    if (picture == nullptr) return nullptr;
    auto* image = new CLayerBitmap();
    image->AddLayer(picture);
    image->SetFileFrameInfo(unsigned(index), unsigned(m_frames));
    // The frame is of the movie's file, as the driver's frames are.
    C2DIo::SetFileAttributes(image->GetCustomData(), m_path, FCC("FLAS"));
    return image;
  }
  double GetRate() const override { return m_rate > 0.0 ? m_rate : kDefaultRate; }

 private:
  void Work() {
    CShockwaveFlash control;
    const bool ready = control.SetMovie(m_path) && control.StartPlayer();
    control.SetBackgroundColor(0xFFFFFF);
    {
      std::lock_guard guard(m_lock);
      m_started = true;
      m_playerReady = ready;
    }
    m_changed.notify_all();
    if (!ready) return;
    for (;;) {
      int frame;
      {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_stopping || m_wanted >= 0; });
        if (m_stopping) return;
        frame = m_wanted;
        m_wanted = -1;
        m_drawing = frame;
      }
      control.SetFrameNum(frame);
      CXTString<wchar_t> error;
      rgbBitmap* picture = control.DrawFrame(error);
      {
        std::lock_guard guard(m_lock);
        m_drawing = -1;
        if (m_picture != nullptr) m_picture->DeleteBitmap();
        // A frame that could not be drawn is done too, without a picture.
        m_picture = picture;
        m_done = frame;
      }
      m_changed.notify_all();
    }
  }

  CXTString<wchar_t> m_path;
  int m_frames = 0;
  double m_rate = 0.0;
  std::thread m_worker;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_started = false, m_playerReady = false, m_stopping = false;
  // The frame asked for, the one being drawn and the one drawn (-1 none).
  int m_wanted = -1, m_drawing = -1, m_done = -1;
  rgbBitmap* m_picture = nullptr;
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
