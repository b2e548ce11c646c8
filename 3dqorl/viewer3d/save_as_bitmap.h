// Saving the scene as an image: the scene is rendered off screen at a size,
// render mode, point of view and background of the command's parameters,
// optionally as a turntable of several images turned step by step, and
// written with the 2D writer. In a script each call renders one image and
// hands it back.
#pragma once

#include "3dqorl/render/view_settings.h"
#include "3dqorl/viewer3d/command_3d.h"
#include "bitmapqorl/commands/command_id.h"
#include "qorltools/runtime/string_utils.h"

// Parameter keys.
inline constexpr unsigned int SAVB_BACKGROUND = FCC("BKCO");
inline constexpr unsigned int SAVB_SMOOTH = FCC("SMOO");
inline constexpr unsigned int SAVB_RENDER_MODE = FCC("RDMD");
inline constexpr unsigned int SAVB_POSITION = FCC("RDPS");
inline constexpr unsigned int SAVB_WIDTH = FCC("WIDT");
inline constexpr unsigned int SAVB_HEIGHT = FCC("HEIG");
inline constexpr unsigned int SAVB_ANIMATED = FCC("ANIM");
inline constexpr unsigned int SAVB_IMAGES = FCC("IMGN");
inline constexpr unsigned int SAVB_AMPLITUDE = FCC("AMPL");
inline constexpr unsigned int SAVB_MOVEMENT = FCC("MVMT");
// Script data: the images a script must ask for (out), the image asked for
// (in), the rendered bitmap (out, owned by the receiver).
inline constexpr unsigned int SAVB_IMAGE_COUNT = FCC("ITSZ");
inline constexpr unsigned int SAVB_IMAGE_INDEX = FCC("CRIT");
inline constexpr unsigned int SAVB_BITMAP = FCC("IOBM");

class C3DSaveAsBitmap : public C3DCommand {
 public:
  struct Params {
    unsigned long long background = 0xFFFFFF;
    bool smooth = true;
    unsigned int renderMode = 3;
    unsigned int position = 0;
    unsigned int width = 720;
    unsigned int height = 568;
    bool animated = false;
    unsigned int images = 12;
    unsigned int amplitude = 360;
    unsigned int movement = 0;
  };

  C3DSaveAsBitmap();
  CXTString<wchar_t> GetName() const override;
  CCommandID GetCommandID() const override;
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override;
  CommandResult OnApplyCommand(C3DScene* scene) override;

  // The parameters with their defaults; while scripting also writes the
  // number of images a script must ask for.
  Params InitParams();
  // The ten parameters of a bag, with their defaults, and back.
  static Params ReadParams(const CCustomData& bag);
  static void WriteParams(const Params& params, CCustomData& bag);
  // The render settings of the parameters over the frame's view (the
  // defaults without a frame).
  GlViewSettings BuildSettings(C3DScene* scene);
  // One turn of the camera in the direction (0 right, 1 left, 2 up,
  // 3 down; others as 0).
  static void Move(GlViewSettings& settings, unsigned int direction, float angle);

  // Hooks for user views; the base has none.
  virtual bool UpdateUserView(unsigned int, GlViewSettings&, C3DScene*) { return false; }
  virtual int GetDefaultUserView() { return 1; }
  virtual int GetUserViewSize() { return 0; }
  // Appends the names of the user views; their number.
  virtual int GetUserViewName(CXStringArrayW&) { return 0; }

  // The largest side of the off-screen target the images are rendered
  // through; a larger image is rendered in tiles of at most that side.
  void SetTileLimit(unsigned int side) { m_tileLimit = side; }
  unsigned int GetTileLimit() const { return m_tileLimit; }
  // The largest image side and pixel count rendered.
  static constexpr unsigned int kMaxSide = 32768;
  static constexpr unsigned long long kMaxPixels = 1ull << 26;

  int HasDialog() override { return 1; }
  // The parameters edited in the command's dialog, modal.
  int OnOpenDialog(C3DScene* scene) override;

 protected:
  // Renders (and, outside scripts, saves) the images.
  CommandResult OnApplyCommand(GlViewSettings& settings, C3DScene* scene);

 private:
  unsigned int m_tileLimit = 4096;
};
