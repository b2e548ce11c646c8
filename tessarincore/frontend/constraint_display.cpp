/*
 * Marks constraints, weights and source outlines on the fixed-pipeline renderer through callbacks
 * that share one CConstraintDisplay. While the scene is compiled, OnFlush sets record->kind and
 * asks for a further drawing of the node; OnBeginNode, OnFace and OnPointMaterial read that kind
 * to name the list, pick its faces and colour its corners. OnDisplay later finds the lists by the
 * same kind values and draws them into the frame. The kind must be back at KIND_NONE after the
 * extra drawings, or ordinary lists would be filed and coloured as extra ones.
 */
#include "tessarincore/frontend/constraint_display.h"

#include "platform/gl/gl_functions.h"

#include <algorithm>
#include <cmath>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/render/view_settings.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/frontend/constraint_layer.h"
#include "tessarincore/frontend/tessor_sheet.h"

namespace {

// Display-mode bits: constraints, source outlines, weights.
constexpr int kShowConstraints = 1, kShowSourceOutlines = 4, kShowWeights = 8;
// Node flag: hidden.
constexpr unsigned int kNodeHidden = 1;
// The view flag dropped while the slider is dragged.
constexpr unsigned long long kDragDroppedFlag = 0x100000;
// The extra lists' polygon offset, towards the eye.
constexpr int kListOffset = -7;
// List flags of the frame's passes.
constexpr unsigned int kSolidPass = 2, kWirePass = 1;
// Face results: draw with the state as it is, skip, draw with the checks.
constexpr int kFaceAccept = 0x10, kFaceSkip = 4, kFaceNormal = 1, kFaceKeepMaterial = 2;
// Point-material answers: material applied, colour of the element.
constexpr int kPointKept = 1, kPointColour = 3;

CConstraintDisplay* Record(void* data) { return static_cast<CConstraintDisplay*>(data); }

// Without a record or sheet the mode is 0, so the bit tests on it fail and nothing extra is drawn.
int ModeOf(const CConstraintDisplay* record) {
  return record != nullptr && record->sheet != nullptr ? record->sheet->GetDisplayMode() : 0;
}

bool HasResult(const CConstraintDisplay* record) {
  return record != nullptr && record->sheet != nullptr && record->sheet->IsMultiresolutionMode();
}

// A point the reduction must respect: not movable, or protected or
// preserved.
bool Constrained(unsigned int flags) {
  // ConstraintColour writes four floats for a constrained point, so it needs a real buffer even
  // though just its answer counts here.
  float unused[4];
  return ConstraintColour(flags, unused);
}

// The geometry a node shows its constraints on, null for none.
C3DGeomObject* Geometry(C3DSceneNode* node) {
  // Null covers hidden nodes and geometry lacking points or faces, so callers may use both lists
  // unchecked.
  if (node == nullptr || node->IsFlagSet(kNodeHidden)) return nullptr;
  C3DGeomObject* geometry = node->GetGeomObject();
  if (geometry == nullptr || geometry->GetPointList() == nullptr || geometry->GetFaceList() == nullptr) return nullptr;
  return geometry;
}

bool AnyConstrained(const C3DGeomObject& geometry) {
  const CPointList& points = *geometry.GetPointList();
  for (int p = 0; p < points.GetSize(); ++p)
    if (const CPt* point = points.ElementAt(p); point != nullptr && Constrained(point->GetFlags())) return true;
  return false;
}

// One constrained corner is enough: a triangle with one red and two free corners is kept whole. An
// index outside the face list counts as unconstrained.
bool FaceConstrained(const C3DGeomObject& geometry, int face) {
  const C3DFaceList& faces = *geometry.GetFaceList();
  if (face < 0 || unsigned(face) >= faces.GetSize()) return false;
  int n = 0;
  const int* corners = faces.GetIndexes(unsigned(face), n);
  const CPointList& points = *geometry.GetPointList();
  for (int c = 0; corners != nullptr && c < n; ++c)
    if (const CPt* point = points.ElementAt(corners[c]); point != nullptr && Constrained(point->GetFlags()))
      return true;
  return false;
}

// The weight channel of a geometry (the first of its kind).
bool WeightsOf(C3DGeomObject& geometry, CWeightFaceList*& faces, CWeightPointList*& weights) {
  // Both outputs are cleared first, so a false answer leaves no pointers of an earlier node
  // behind.
  faces = nullptr, weights = nullptr;
  CDependentChannels* channels = geometry.GetChannels();
  if (channels == nullptr) return false;
  CFaceList* f = nullptr;
  CPointList* w = nullptr;
  // The value list is required, but the face list may be null, which means weights stored by
  // point; WeightAtCorner handles both forms.
  if (channels->GetChannelByIndex(0, f, w, CHANNEL_WEIGHT) == nullptr || w == nullptr) return false;
  faces = static_cast<CWeightFaceList*>(f), weights = static_cast<CWeightPointList*>(w);
  return true;
}

// The reducible source mesh of a node holding a multiresolution object.
C3DExtObject* SourceMesh(C3DSceneNode* node) {
  // A null node and a base object of another type both end as null in the cast, so callers have a
  // single case to test.
  auto* replayable = dynamic_cast<CMultiresolutionObject*>(node != nullptr ? node->GetBaseObject() : nullptr);
  return replayable != nullptr ? replayable->GetExtObject() : nullptr;
}

// Called with a null node it answers the view flags to draw with; called with a node it draws that
// node's extra lists and answers with all bits set.
unsigned long long OnFlush(C3DRendererOpenGL2* renderer, C3DSceneNode* node, void* data) {
  CConstraintDisplay* record = Record(data);
  if (record == nullptr || record->sheet == nullptr) return ~0ull;
  // While the slider is dragged the scene is drawn the quick way.
  if (node == nullptr)
    return record->sheet->IsDragging() ? renderer->GetViewSettings().viewFlags & ~kDragDroppedFlag : ~0ull;
  C3DGeomObject* geometry = Geometry(node);
  if (geometry == nullptr || !(renderer->GetViewSettings().viewFlags & GLVIEWMODE_SOLID)) return ~0ull;
  const int mode = ModeOf(record);
  // The outlines of the mesh a multiresolution node was reduced from.
  if (mode & kShowSourceOutlines)
    if (C3DExtObject* source = SourceMesh(node)) {
      // Its initial geometry for the list, then what it showed before.
      const bool optimised = source->PrepareDisplayedObject(false);
      // The qualified call takes the point list of the base class itself, whatever C3DExtObject
      // offers under that name.
      if (source->GetFaceList() != nullptr && source->C3DGeomObject::GetPointList() != nullptr) {
        record->kind = CConstraintDisplay::KIND_SOURCE_OUTLINE;
        renderer->DrawWireFaces(node, source);
        record->kind = CConstraintDisplay::KIND_NONE;
      }
      source->PrepareDisplayedObject(optimised);
    }
  // This test stands after the outlines because they are drawn with a result too; moved up, it
  // would suppress them.
  if (HasResult(record)) return ~0ull;
  // A node whose points are all free gets no constraint list, as OnFace would skip each of its
  // faces.
  if ((mode & kShowConstraints) && AnyConstrained(*geometry)) {
    record->kind = CConstraintDisplay::KIND_CONSTRAINTS;
    renderer->DrawSmoothFaces(node, geometry);
  }
  if ((mode & kShowWeights) && WeightsOf(*geometry, record->weightFaces, record->weights)) {
    record->kind = CConstraintDisplay::KIND_WEIGHTS;
    renderer->DrawSmoothFaces(node, geometry);
  }
  record->kind = CConstraintDisplay::KIND_NONE;
  // The weight pointers belong to this node's channel, so they are dropped before another node is
  // handled.
  record->weights = nullptr, record->weightFaces = nullptr;
  return ~0ull;
}

bool OnBeginNode(C3DRendererOpenGL2*, _RenderElement*, _CallListType& kind, void* data) {
  const CConstraintDisplay* record = Record(data);
  // With KIND_NONE the renderer's own list kind stays, so ordinary drawings are filed as usual.
  if (record != nullptr && record->kind != CConstraintDisplay::KIND_NONE) kind = _CallListType(record->kind);
  return true;
}

_FACE_RESULT OnFace(C3DRendererOpenGL2*, _RenderElement* element, void* data) {
  const CConstraintDisplay* record = Record(data);
  switch (record != nullptr ? record->kind : 0) {
    case CConstraintDisplay::KIND_CONSTRAINTS:
      return _FACE_RESULT(element->geometry != nullptr && FaceConstrained(*element->geometry, element->faceIndex)
                              ? kFaceAccept
                              : kFaceSkip);
    // Weighted nodes keep all their faces, since the weight shows in the corner alpha: a face of
    // zero weights comes out fully clear.
    case CConstraintDisplay::KIND_WEIGHTS: return _FACE_RESULT(kFaceAccept);
    case CConstraintDisplay::KIND_SOURCE_OUTLINE: return _FACE_RESULT(kFaceKeepMaterial);
    default: return _FACE_RESULT(kFaceNormal);
  }
}

int OnPointMaterial(C3DRendererOpenGL2* renderer, _RenderElement* element, void* data) {
  const CConstraintDisplay* record = Record(data);
  if (record == nullptr || element->geometry == nullptr) return 0;
  switch (record->kind) {
    case CConstraintDisplay::KIND_CONSTRAINTS: {
      const CPt* point = element->geometry->GetPointList()->ElementAt(element->pointIndex);
      if (point == nullptr) return 0;
      // The pointer leads into the record's own materials, so the record has to outlive the
      // renderer's use of it.
      renderer->ApplyMaterial(const_cast<C3DMaterial*>(&ConstraintMaterial(*record, point->GetFlags())), true);
      return kPointKept;
    }
    case CConstraintDisplay::KIND_WEIGHTS: {
      float weight = 0;
      // If no weight is found, the value stays 0 and the corner is fully clear.
      WeightAtCorner(*element->geometry, element->faceIndex, element->pointIndex, weight);
      // The root lifts small weights: 0.04 gives 0.2 and an alpha of 51, where a linear scale
      // would give 10.
      const float alpha = std::sqrt(std::clamp(weight, 0.0f, 1.0f));
      element->color.SetColor(0, 255, 0, static_cast<unsigned char>(std::lround(alpha * 255)));
      return kPointColour;
    }
    default: return 0;
  }
}

// Stages 0 and 1 open and close the rendering mode, stage 3 answers whether a pass is wanted, and
// stage 5 draws one node's lists.
bool OnDisplay(C3DRendererOpenGL2* renderer, C3DSceneNode* node, glCallbackDisplayState stage, unsigned int bits,
               void* data) {
  CConstraintDisplay* record = Record(data);
  if (record == nullptr) return true;
  const int mode = ModeOf(record);
  switch (int(stage)) {
    case 0:
      // The object must outlast this call, so the record owns it until stage 1 resets it.
      record->renderingMode = std::make_unique<CGLRenderingMode>(renderer->Get3DView(), 4, 0);
      return true;
    case 1:
      record->renderingMode.reset();
      return true;
    case 3:
      // Constraints and weights go with the solid pass and outlines with the wire pass: mode 5
      // wants both, mode 4 the wire pass alone.
      return ((mode & (kShowConstraints | kShowWeights)) && (bits & kSolidPass)) ||
             ((mode & kShowSourceOutlines) && (bits & kWirePass));
    case 5: {
      C3DGeomObject* geometry = Geometry(node);
      if (geometry == nullptr) return false;
      if ((mode & (kShowConstraints | kShowWeights)) && (bits & kSolidPass)) {
        // The pushed groups cover the shading model, blending, depth mask and enables changed
        // below, so glPopAttrib gives the frame its own state back.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT);
        glShadeModel(GL_SMOOTH);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Depth writes are off so that the blended faces do not hide what is drawn after them.
        glDepthMask(GL_FALSE);
        record->polygonOffset = renderer->SetPolygonOffset(kListOffset);
        if (mode & kShowConstraints) renderer->DrawCallList(node, _CallListType(CConstraintDisplay::KIND_CONSTRAINTS));
        CWeightFaceList* faces = nullptr;
        CWeightPointList* weights = nullptr;
        // The channel is asked for again because OnFlush has already cleared the pointers it kept
        // in the record.
        if ((mode & kShowWeights) && WeightsOf(*geometry, faces, weights))
          renderer->DrawCallList(node, _CallListType(CConstraintDisplay::KIND_WEIGHTS));
        renderer->SetPolygonOffset(record->polygonOffset);
        glPopAttrib();
      }
      if ((mode & kShowSourceOutlines) && (bits & kWirePass)) {
        C3DExtObject* source = SourceMesh(node);
        // The outline list was compiled with the source mesh as its geometry, so it is looked up
        // by the source's key and not the node's; 0xFFFFFFFF means there is no list.
        const unsigned int list = source != nullptr ? renderer->FindGLObject(renderer->GetCallListKey(source),
                                                                             CConstraintDisplay::KIND_SOURCE_OUTLINE)
                                                    : 0xFFFFFFFFu;
        if (list != 0xFFFFFFFFu) {
          glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
          glDisable(GL_LIGHTING);
          glDisable(GL_TEXTURE_2D);
          // GL_LEQUAL lets through lines at the same depth as a drawn surface, which GL_LESS would
          // reject.
          glDepthFunc(GL_LEQUAL);
          const CRGBColor c = record->orange.GetDiffuseColor(0, true);
          // With lighting off the lines take the current colour: 255, 128, 38 becomes about 1,
          // 0.5, 0.15, the orange that C3DLayerSourceOutline uses.
          glColor4f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
          glCallList(list);
          glPopAttrib();
        }
      }
      return true;
    }
    default: return true;
  }
}

}  // namespace

// Defined here, where CGLRenderingMode is a complete type: the header just declares it, and
// unique_ptr needs the full type to delete it.
CConstraintDisplay::CConstraintDisplay() = default;
CConstraintDisplay::~CConstraintDisplay() = default;

void CConstraintDisplay::Reset(CTessorSheet* owner, C3DView* view) {
  renderingMode.reset();
  sheet = owner;
  weights = nullptr, weightFaces = nullptr;
  polygonOffset = 0;
  kind = KIND_NONE;
  // Alpha goes as one minus the transparency; the black is all but clear.
  black = C3DMaterial();
  black.SetAmbientColor(0, CRGBColor(0, 0, 0));
  black.SetDiffuseColor(0, CRGBColor(0, 0, 0));
  black.SetTransparencyFactor(0, 1.0f - 1.0f / 255.0f);
  // The selection material supplies the properties not set below; without a view, red keeps those
  // it had.
  if (view != nullptr) red = view->GetSelectionMaterial();
  // A transparency of 0.25 gives these colours an alpha of 0.75, against 1/255 for black.
  const auto colour = [](C3DMaterial& m, unsigned char r, unsigned char g, unsigned char b) {
    m.SetAmbientColor(0, CRGBColor(r, g, b));
    m.SetDiffuseColor(0, CRGBColor(r, g, b));
    m.SetTransparencyFactor(0, 0.25f);
  };
  colour(red, 255, 0, 0);
  red.SetSpecularFactor(0, 0.5f);
  // Copied after the specular factor is set, so that orange and yellow share it with red.
  orange = red;
  colour(orange, 255, 128, 38);
  yellow = red;
  colour(yellow, 255, 240, 0);
}

// The tests follow the same precedence as ConstraintColour: 0x7000000 gives orange, while
// 0x6000000, lacking the movable bit, gives red.
const C3DMaterial& ConstraintMaterial(const CConstraintDisplay& record, unsigned int f) {
  const bool movable = (f & CONSTRAINT_POINT_MOVABLE) != 0;
  if (!movable) return record.red;
  if (f & CONSTRAINT_POINT_PROTECTED) return record.orange;
  if (f & CONSTRAINT_POINT_PRESERVED) return record.yellow;
  return record.black;
}

bool InstallConstraintDisplay(C3DView* view, CConstraintDisplay* record, int mode) {
  C3DRendererBase* renderer = view != nullptr ? view->GetRenderer() : nullptr;
  if (renderer == nullptr || renderer->GetRendererClass() != C3DRendererOpenGL2::kRendererClass) return false;
  const bool on = mode != 0;
  renderer->SetFlushCallback(on ? &OnFlush : nullptr);
  renderer->SetBeginNodeCallback(on ? &OnBeginNode : nullptr);
  renderer->SetFaceCallback(on ? &OnFace : nullptr);
  // The record goes in as a bare pointer, so it must stay alive while installed; mode 0 clears it
  // together with the callbacks.
  renderer->SetCallbackData(on ? record : nullptr);
  // Outlines need no corner colours: mode 4 installs the display callback but leaves this one
  // null.
  renderer->SetPointMaterialCallback(on && (mode & (kShowConstraints | kShowWeights)) != 0 ? &OnPointMaterial : nullptr);
  renderer->SetDisplayCallback(on && (mode & (kShowConstraints | kShowSourceOutlines | kShowWeights)) != 0 ? &OnDisplay
                                                                                                        : nullptr);
  return true;
}
