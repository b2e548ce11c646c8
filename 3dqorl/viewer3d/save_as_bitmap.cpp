/*
 * Renders a scene off screen, as one still or as a series with the camera turning around it, then
 * saves the result or hands it to a script. The parameters live in the command's data bag;
 * BuildSettings merges them with the current view's settings, and OnApplyCommand checks the size,
 * plans the tiles and renders. An interactive run collects its images first and asks for a file
 * name afterwards. A script gets one image per call, picked by SAVB_IMAGE_INDEX, and no dialog.
 */
#include "3dqorl/viewer3d/save_as_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/save_as_bitmap_dialog.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/commands/command_access.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "qorltools/framework/progress_windows.h"
#include "qorltools/runtime/math_constants.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/profile_utils.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kImageKinds = 0x13000;
// The view's change masks: settings, and settings taken back with the
// direction.
constexpr unsigned int kSettingsMask = 0x414;
constexpr unsigned int kTakenMask = 17;
constexpr unsigned int kSceneFlags = 0x20000;
constexpr unsigned int kRenderModeBits = 0xF;
constexpr unsigned long long kShadingBits = 0x300000;
constexpr unsigned int kPositionCurrent = 0, kFirstUserView = 7;

const wchar_t* const kRenderModes[] = {L"Wireframe", L"Flat", L"Flat & wireframe", L"Smooth", L"Smooth & wireframe"};
const wchar_t* const kPositions[] = {L"Current", L"Front", L"Back", L"Left", L"Right", L"Top", L"Bottom"};
const wchar_t* const kDirections[] = {L"Horizontal (towards the right)", L"Horizontal (towards the left)",
                                      L"Vertical (towards the top)", L"Vertical (towards the bottom)"};

// The direction numbers of the view for 'RDPS'.
C3DCameraManager::_RVIEW_FLAG DirectionOf(unsigned int position) {
  using C = C3DCameraManager;
  static const C::_RVIEW_FLAG kDirections[] = {C::RVIEW_CUSTOM, C::RVIEW_FRONT, C::RVIEW_BACK, C::RVIEW_LEFT,
                                              C::RVIEW_RIGHT,  C::RVIEW_TOP,   C::RVIEW_BOTTOM};
  // Positions 0 to 6 index the table, 7 is a custom direction as 0 is, and higher numbers fall
  // back to the front view.
  if (position < 7) return kDirections[position];
  return position == kFirstUserView ? C::RVIEW_CUSTOM : C::RVIEW_FRONT;
}

// The results stay within kRenderModeBits and kShadingBits, the two fields BuildSettings clears
// before it adds them. Flat and smooth share 0x2; smooth adds 0x100000 and the wireframe overlay
// 0x200000, so mode 4 gives 0x300002. An unknown mode renders as smooth, mode 3.
unsigned long long RenderModeFlags(unsigned int mode) {
  switch (mode) {
    case 0: return 0x1;
    case 1: return 0x2;
    case 2: return 0x200002;
    case 4: return 0x300002;
    default: return 0x100002;
  }
}

void ApplyCamera(C3DView& view, GlViewSettings& settings) {
  // The mask is replaced, not added to, so that a turn of the camera passes no other setting
  // along.
  settings.changeMask = GlViewSettings::GLVS_APPLY_CAMERA;
  view.SetViewSettings(settings);
}

// How an image is rendered: in one piece through a target of the image's
// size (twice it when anti-aliased), or, beyond the target limit, in
// tiles. Tiles of an anti-aliased image overlap by a margin, so that
// halving each one filters its edge pixels with their true neighbours.
struct TilePlan {
  bool tiled = false;
  unsigned int factor = 1;
  unsigned int fullWidth = 0, fullHeight = 0;  // the rendered picture, factor included
  int targetWidth = 0, targetHeight = 0;
  unsigned int stepX = 0, stepY = 0, margin = 0;  // in image pixels
};

constexpr unsigned int kSmoothMargin = 4;
constexpr unsigned int kSmallestTile = 16;

// Example: 720 x 568 at factor 2 is a picture of 1440 x 1136. With a limit of 2048 it is rendered
// in one piece. With 1024 it is tiled: margin 4, side 1024 / 2 - 8 = 504, steps of 504 x 504 image
// pixels and a target of (504 + 8) * 2 = 1024 each way, which makes four tiles.
TilePlan PlanTiles(unsigned int width, unsigned int height, unsigned int factor, unsigned int limit) {
  TilePlan plan;
  plan.factor = factor;
  plan.fullWidth = width * factor, plan.fullHeight = height * factor;
  // Keeps at least 16 image pixels per tile whatever the limit is. A step of 0 would keep the
  // loops of RenderImage from ever ending.
  limit = std::max(limit, kSmallestTile * factor);
  if (plan.fullWidth <= limit && plan.fullHeight <= limit) {
    plan.targetWidth = int(plan.fullWidth), plan.targetHeight = int(plan.fullHeight);
    plan.stepX = width, plan.stepY = height;
    return plan;
  }
  plan.tiled = true;
  // At 16 image pixels or fewer the margin is dropped, as it would take half of the tile or more.
  plan.margin = factor > 1 && limit / factor > 4 * kSmoothMargin ? kSmoothMargin : 0;
  const unsigned int side = limit / factor - 2 * plan.margin;
  plan.stepX = std::min(width, side), plan.stepY = std::min(height, side);
  plan.targetWidth = int((plan.stepX + 2 * plan.margin) * factor);
  plan.targetHeight = int((plan.stepY + 2 * plan.margin) * factor);
  return plan;
}

// One image of width x height rendered as the plan says; null when the
// view gives no picture.
Bitmap* RenderImage(C3DView& view, const TilePlan& plan, unsigned int width, unsigned int height) {
  if (!plan.tiled) {
    view.UpdateView(0);
    Bitmap* picture = view.CreateBitmapFromScene();
    // The target was rendered at factor times the size, and this reduction is what smooths the
    // edges.
    if (picture != nullptr && plan.factor > 1) picture->Resize(int(width), int(height), 1);
    return picture;
  }
  Bitmap* image = nullptr;
  size_t pixelBytes = 0;
  const int m = int(plan.margin), f = int(plan.factor);
  for (unsigned int top = 0; top < height; top += plan.stepY)
    for (unsigned int left = 0; left < width; left += plan.stepX) {
      // The offset is in rendered pixels and starts a margin early: with margin 4 and factor 2 the
      // first tile begins at -8, outside the picture. Tiles at the right and bottom keep the full
      // target size too, and the copy below cuts them.
      view.SetProjectionTile(int(plan.fullWidth), int(plan.fullHeight), (int(left) - m) * f, (int(top) - m) * f,
                             plan.targetWidth, plan.targetHeight);
      view.UpdateView(0);
      Bitmap* tile = view.CreateBitmapFromScene();
      if (tile == nullptr) {
        DeleteMe(image);
        return nullptr;
      }
      if (f > 1) tile->Resize(plan.targetWidth / f, plan.targetHeight / f, 1);
      // The first tile decides whether the image has alpha; later tiles must be of the same type,
      // since rows are copied byte for byte.
      if (image == nullptr) {
        const bool alpha = tile->GetType() == BITMAP_RGBA;
        image = alpha ? static_cast<Bitmap*>(new rgbaBitmap(int(width), int(height)))
                      : static_cast<Bitmap*>(new rgbBitmap(int(width), int(height)));
        pixelBytes = alpha ? 4 : 3;
      }
      // The last tile of a row or column gives just what is left: for a width of 720 and a step of
      // 504, the second copies 216 columns.
      const unsigned int columns = std::min(plan.stepX, width - left), rows = std::min(plan.stepY, height - top);
      // Guards the copy: a tile smaller than margin plus area would be read past its end.
      if (tile->GetType() != image->GetType() || tile->GetWidth() < m + int(columns) ||
          tile->GetHeight() < m + int(rows)) {
        DeleteMe(tile);
        DeleteMe(image);
        return nullptr;
      }
      for (unsigned int y = 0; y < rows; ++y) {
        // Skipping m lines here and m pixels in the copy leaves out the margin, which served the
        // filtering alone.
        const auto* from = static_cast<const unsigned char*>(tile->GetLine(int(y) + m));
        auto* to = static_cast<unsigned char*>(image->GetLine(int(top + y)));
        std::memcpy(to + left * pixelBytes, from + size_t(m) * pixelBytes, columns * pixelBytes);
      }
      DeleteMe(tile);
    }
  // Ends the tiling once the image is complete; the next image sets its tiles again.
  view.SetProjectionTile(0, 0, 0, 0, 0, 0);
  return image;
}

}  // namespace

C3DSaveAsBitmap::C3DSaveAsBitmap() {
  GetAccess().SetAccess('S', KEY_VIRTUAL | KEY_CONTROL | KEY_ALT, 0);
  GetAccess().SetBitmap(9022, 0);
  SetState(CS_PASSIVE | 0x20000, 1);
  SetInputDataFormat(22, 0);
  SetOutputDataFormat(1);
}

String C3DSaveAsBitmap::GetName() const { return L"Save Scene As Image..."; }

CCommandID C3DSaveAsBitmap::GetCommandID() const {
  return CCommandID(FCC("3DCO"), FCC("3DCO"), FCC("DIAL"), FCC("FILE"), FCC("SAVB"), 1);
}

C3DSaveAsBitmap::Params C3DSaveAsBitmap::ReadParams(const CCustomData& bag) {
  Params p;
  // The last argument is the default, so an empty bag describes a white, anti-aliased, smooth
  // still of 720 x 568.
  bag.GetULongInt(SAVB_BACKGROUND, p.background, 0xFFFFFF);
  bag.GetBool(SAVB_SMOOTH, p.smooth, true);
  bag.GetUInt(SAVB_RENDER_MODE, p.renderMode, 3);
  bag.GetUInt(SAVB_POSITION, p.position, 0);
  bag.GetUInt(SAVB_WIDTH, p.width, 720);
  bag.GetUInt(SAVB_HEIGHT, p.height, 568);
  bag.GetBool(SAVB_ANIMATED, p.animated, false);
  bag.GetUInt(SAVB_IMAGES, p.images, 12);
  bag.GetUInt(SAVB_AMPLITUDE, p.amplitude, 360);
  bag.GetUInt(SAVB_MOVEMENT, p.movement, 0);
  return p;
}

// Keys and value types must stay the same as in ReadParams, or a stored setting will not come
// back.
void C3DSaveAsBitmap::WriteParams(const Params& p, CCustomData& bag) {
  bag.SetULongInt(SAVB_BACKGROUND, p.background);
  bag.SetBool(SAVB_SMOOTH, p.smooth);
  bag.SetUInt(SAVB_RENDER_MODE, p.renderMode);
  bag.SetUInt(SAVB_POSITION, p.position);
  bag.SetUInt(SAVB_WIDTH, p.width);
  bag.SetUInt(SAVB_HEIGHT, p.height);
  bag.SetBool(SAVB_ANIMATED, p.animated);
  bag.SetUInt(SAVB_IMAGES, p.images);
  bag.SetUInt(SAVB_AMPLITUDE, p.amplitude);
  bag.SetUInt(SAVB_MOVEMENT, p.movement);
}

C3DSaveAsBitmap::Params C3DSaveAsBitmap::InitParams() {
  const Params p = ReadParams(GetCustomData());
  // Besides reading, this publishes the image count to a script, and does so again each time
  // BuildSettings, OnApplyCommand or OnGetHelp calls it.
  if (IsScripting()) GetOutput().SetUInt(SAVB_IMAGE_COUNT, p.animated ? p.images : 1);
  return p;
}

// The angle is in radians and relative to where the camera is now, so repeated calls add up. An
// unknown direction turns as 0 does, which is also what the help text shows for it.
void C3DSaveAsBitmap::Move(GlViewSettings& settings, unsigned int direction, float angle) {
  switch (direction) {
    case 1: settings.camera.RotateOrbit(-angle, 0, true); break;
    case 2: settings.camera.RotateOrbit(0, angle, true); break;
    case 3: settings.camera.RotateOrbit(0, -angle, true); break;
    default: settings.camera.RotateOrbit(angle, 0, true); break;
  }
}

GlViewSettings C3DSaveAsBitmap::BuildSettings(C3DScene* scene) {
  GlViewSettings settings;
  const Params p = InitParams();
  // Starts from the current view, so that what the parameters do not cover looks as it does on
  // screen; without a view the default settings serve.
  if (C3DView* view = GetView()) settings = view->GetViewSettings();
  unsigned int mask = kSettingsMask;
  settings.direction = DirectionOf(p.position);
  UpdateUserView(p.position, settings, scene);
  // One of the two bits is set and the other cleared: a custom direction applies the camera held
  // in the settings, a named one applies the direction.
  if (settings.direction == C3DCameraManager::RVIEW_CUSTOM)
    mask = (mask & ~GlViewSettings::GLVS_APPLY_DIRECTION) | GlViewSettings::GLVS_APPLY_CAMERA;
  else
    mask = (mask & ~GlViewSettings::GLVS_APPLY_CAMERA) | GlViewSettings::GLVS_APPLY_DIRECTION;
  settings.changeMask = mask;
  settings.viewFlags = (settings.viewFlags & ~(kRenderModeBits | kShadingBits)) | RenderModeFlags(p.renderMode);
  return settings;
}

int C3DSaveAsBitmap::OnOpenDialog(C3DScene*) {
  auto* dialog = new C3DSaveAsBitmapDlg(this);
  return dialog->OpenDialog(1, CMDDLG_MODAL);
}

CommandResult C3DSaveAsBitmap::OnApplyCommand(C3DScene* scene) {
  GlViewSettings settings = BuildSettings(scene);
  return OnApplyCommand(settings, scene);
}

// The caller's settings are changed: they are replaced by those the view reports and then turned
// from image to image.
CommandResult C3DSaveAsBitmap::OnApplyCommand(GlViewSettings& settings, C3DScene* scene) {
  const Params p = InitParams();
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (p.width == 0 || p.height == 0) return CMD_NOT_APPLIED;
  // The whole image is held in memory (and again by the writer): a size
  // beyond the bound is refused before any rendering.
  if (p.width > kMaxSide || p.height > kMaxSide || (unsigned long long)p.width * p.height > kMaxPixels) {
    if (frame != nullptr) frame->SetHelp(String(L"<e>The image is too large.<b>Image has not been saved.</b></e>"), 1);
    return CMD_NOT_APPLIED;
  }
  const TilePlan plan = PlanTiles(p.width, p.height, p.smooth ? 2 : 1, m_tileLimit);
  C3DView view;
  if (view.CreateMemoryRendering(plan.targetWidth, plan.targetHeight, 32) != 1) return CMD_NOT_APPLIED;
  const bool scripting = IsScripting();
  // An animation of 0 images counts as one, which also keeps the division for the step valid.
  const unsigned int count = p.animated ? (p.images != 0 ? p.images : 1) : 1;
  CFrameBitmap frames;
  CInfoBox info;
  // Without the box its window handle stays null, which is what the later GetSafeHwnd tests rely
  // on.
  if (p.animated && !scripting && frame != nullptr) info.Create(frame);

  // The whole picture's aspect frames the camera, also when it is tiled.
  if (plan.tiled) view.SetProjectionTile(int(plan.fullWidth), int(plan.fullHeight), 0, 0, plan.targetWidth, plan.targetHeight);
  view.SetScene(scene, kSceneFlags);
  view.SetViewSettings(settings);
  // Read back after the view has applied them, so that Move turns the camera the view really uses,
  // also when a named direction placed it.
  settings = view.GetViewSettings();
  settings.changeMask = kTakenMask;
  const auto colour = static_cast<uint32_t>(p.background);
  // Red is in the low byte, the order of a COLORREF.
  view.SetBackgroundColor(uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF));

  // Divided by the count and not by count - 1, so a full circle does not repeat its first image:
  // 360 degrees in 12 images are steps of 30, and the last image stands at 330.
  const float step = float(p.amplitude) * kPiF / 180.0f / float(count);
  unsigned int first = 0;
  if (scripting) {
    GetInputData().GetUInt(SAVB_IMAGE_INDEX, first, 0);
    // An index past the end gives the last image: 20 of 12 becomes 11, turned by 11 steps at once,
    // where an interactive run gets there one step at a time.
    if (first >= count) first = count - 1;
    Move(settings, p.movement, float(first) * step);
    ApplyCamera(view, settings);
  }
  for (unsigned int i = first; i < count; ++i) {
    Bitmap* picture = RenderImage(view, plan, p.width, p.height);
    if (picture == nullptr) {
      view.SetScene(nullptr, 0);
      view.DeleteMemoryRendering();
      return CMD_NOT_APPLIED;
    }
    auto* layers = new CLayerBitmap;
    layers->Add(picture);
    frames.Add(layers);
    if (scripting) break;
    if (p.animated) {
      if (info.GetSafeHwnd() != nullptr) info.ChangeTitle(FormatString(L"Rendering image %d", int(i)));
      // Turned after the image is taken, so the first one shows the starting view.
      Move(settings, p.movement, step);
      ApplyCamera(view, settings);
    }
  }
  // The scene is released before the rendering target, as on the failure path above, and before
  // the file dialog opens.
  view.SetScene(nullptr, 0);
  view.DeleteMemoryRendering();

  if (scripting) {
    GetOutput().SetPtr(SAVB_BITMAP, frames[0]);
    // The script now holds the bitmap by pointer, so it is detached before the local frames object
    // is destroyed.
    frames.DetachAll();
    return CMD_OK;
  }
  if (info.GetSafeHwnd() != nullptr) info.DestroyWindow();
  // The scene's own path is what the file dialog starts from.
  String name = scene != nullptr ? scene->GetFilepath() : String();
  C2DIo io(CFileNameSpec(name, 0), 0, frame);
  if (!io.FileDialogBox(int(kImageKinds), false)) return CMD_CANCELLED;
  const IoBitmapResult prepared = io.PrepareSaving(frames, frames.GetSize());
  if (prepared == IO_BITMAP_READY) {
    CXWaitCursor wait(true);
    if (io.Save(frames, 0)) return CMD_OK;
  }
  // READY gets here when Save itself failed. Other results than these two end without a message.
  if (prepared == IO_BITMAP_READY || prepared == IO_BITMAP_FAILED) {
    if (frame != nullptr) frame->SetHelp(String(L"<e>An error occurs when saving image.<b>Image has not been saved.</b></e>"), 1);
  }
  return CMD_NOT_APPLIED;
}

int C3DSaveAsBitmap::OnGetHelp(HelpInfo type, String& text) {
  if (type == HELP_DESCRIPTION) {
    text = L"Saves an image using the scene current point of view";
    return 1;
  }
  // 0 tells the caller that no text was set for this type of help.
  if (type != HELP_NO_PARAMETERS) return 0;
  const Params p = InitParams();
  const auto colour = static_cast<uint32_t>(p.background);
  text = FormatString(L"Color: %d %d %d\n", int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
  text += FormatString(L"Anti-aliasing: %s\n", static_cast<const wchar_t*>(YesNoString(p.smooth)));
  text += FormatString(L"Render mode: %s\n", p.renderMode < 5 ? kRenderModes[p.renderMode] : kRenderModes[3]);
  // Position 7 has no name of its own and shows as "Current", as higher numbers do.
  text += FormatString(L"Point of view: %s\n", p.position < 7 ? kPositions[p.position] : kPositions[kPositionCurrent]);
  text += FormatString(L"Image size: %d %d\n", int(p.width), int(p.height));
  text += FormatString(L"Animated: %s\n", static_cast<const wchar_t*>(YesNoString(p.animated)));
  if (p.animated) {
    text += FormatString(L"%d images\n", int(p.images));
    text += FormatString(L"Direction: %s\n", p.movement < 4 ? kDirections[p.movement] : kDirections[0]);
    text += FormatString(L"Amplitude: %d", int(p.amplitude));
  }
  return 1;
}
