// The page renderer's process (TessarinHtmlRender), as the HTML and Flash
// readers run it: started in a process group of its own, so that the
// page's processes, which stay in it, end with it; its output read against
// a deadline and the reading thread's cancellation; its requests written to
// its input when it has one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The folder of the bitmap library (where the renderer and the Flash
// player's files are built and installed).
std::string BitmapLibraryFolder();
// Whether a display (X11 or Wayland) is named in the environment.
bool HasRenderDisplay();

class CRendererProcess {
 public:
  using Clock = std::chrono::steady_clock;

  CRendererProcess() = default;
  CRendererProcess(const CRendererProcess&) = delete;
  CRendererProcess& operator=(const CRendererProcess&) = delete;
  ~CRendererProcess() { End(); }

  // withInput gives the process a pipe as its input (else /dev/null).
  bool Start(const std::string& program, const std::vector<std::string>& args, bool withInput = false);
  bool IsRunning() const { return m_pid > 0; }
  // Writes one line to the process's input; false when it is gone.
  bool WriteLine(const std::string& line);
  // Fills size bytes by the deadline; false at its end of output, at the
  // deadline (timedOut set) or when the calling thread is cancelled
  // (cancelled set).
  bool ReadExactly(uint8_t* into, size_t size, Clock::time_point deadline, bool& timedOut, bool& cancelled);
  // The same, cancelled when giveUp answers true rather than by the thread.
  bool ReadExactly(uint8_t* into, size_t size, Clock::time_point deadline, bool& timedOut, bool& cancelled,
                   const std::function<bool()>& giveUp);
  // Everything up to the end of the output, at most limit bytes; false at
  // the deadline, when giveUp answers true (cancelled set) or past the limit.
  bool ReadToEnd(std::vector<uint8_t>& out, size_t limit, Clock::time_point deadline, bool& timedOut, bool& cancelled,
                 const std::function<bool()>& giveUp);
  // The exit code once the process has ended by itself by the deadline,
  // else -1; the run is ended in any case.
  int Finish(Clock::time_point deadline);
  // Ends the process and its group at once.
  void End();

 private:
  // Waits until the output can be read; false at the deadline (timedOut
  // set) or when giveUp answers true (cancelled set).
  bool WaitForOutput(Clock::time_point deadline, bool& timedOut, bool& cancelled, const std::function<bool()>& giveUp);

  pid_t m_pid = -1;
  int m_output = -1;
  int m_input = -1;
};

uint32_t RendererLE32(const uint8_t* at);
