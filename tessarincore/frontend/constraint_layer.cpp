/*
 * Feeds constraint colours, weights and source outlines to the OpenGL 3 renderer. The attached
 * geometry layers fill each vertex record's constraint colour from the point flags or, failing
 * that, from a weight channel, and CVertexDataTsr::Bind hands it to the shader as a sixth
 * attribute. Once a multiresolution result exists those colours stop, and C3DLayerSourceOutline
 * can draw the source meshes with fixed-pipeline calls instead. Each layer looks up its sheet
 * once, when it is built, and reads the sheet's display mode anew at each fill or render.
 */
#include "tessarincore/frontend/constraint_layer.h"

#include "platform/gl/gl_functions.h"

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "3dqorl/geometry/point_types.h"
#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/shader.h"
#include "3dqorl/render/view_3d.h"
#include "qorltools/runtime/fourcc.h"
#include "3dqorl/render/gl_matrix.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessor_sheet.h"

namespace {

// Sizes and offsets have to agree with ZorvVertexTsr: 3 + 3 + 3 + 2 + 4 + 4 is 19 floats or 76
// bytes, and the constraint colour begins at byte 60, right after the base record.
constexpr int kAttributes = 6;
constexpr int kAttributeSizes[kAttributes] = {3, 3, 3, 2, 4, 4};
constexpr int kAttributeOffsets[kAttributes] = {0, 12, 24, 36, 44, 60};
constexpr unsigned int kNoBuffer = 0xFFFFFFFFu;
// Display-mode bit of the constraint colours.
constexpr int kShowConstraints = 1, kShowSourceOutlines = 4, kShowWeights = 8;

}  // namespace

// On false the array is left untouched, so a caller that reads it afterwards must have zeroed it
// before.
bool ConstraintColour(unsigned int f, float rgba[4]) {
  const bool movable = (f & CONSTRAINT_POINT_MOVABLE) != 0;
  const bool protectedPoint = (f & CONSTRAINT_POINT_PROTECTED) != 0;
  const bool preserved = (f & CONSTRAINT_POINT_PRESERVED) != 0;
  if (movable && !protectedPoint && !preserved) return false;
  // A missing movable bit outweighs the other two: 0x6000000 is red, 0x7000000 orange and
  // 0x5000000 yellow.
  if (!movable) {
    rgba[0] = 1, rgba[1] = 0, rgba[2] = 0;
  } else if (protectedPoint) {
    rgba[0] = 1, rgba[1] = 0.5f, rgba[2] = 0.15f;
  } else {
    rgba[0] = 1, rgba[1] = 0.94f, rgba[2] = 0;
  }
  rgba[3] = 1;
  return true;
}

unsigned int CZorvVertexTsrMethods::GetType() const { return FCC("ZOTS"); }

// Zeroing the whole record gives the constraint colour an alpha of 0, which FillVertexData relies
// on to recognise a free point.
void CZorvVertexTsrMethods::ConstructElement(void* element) { std::memset(element, 0, sizeof(ZorvVertexTsr)); }

bool CVertexDataTsr::Bind(int chunk) {
  // A chunk of -1 asks for the sole chunk, so it is refused when there are two or more.
  if (!m_uploaded || (chunk == -1 && m_chunkCount >= 2)) return false;
  if (chunk == -1) chunk = 0;
  // With no chunks at all, -1 has become 0 and fails here, since 0 is not below a count of 0.
  if (chunk < 0 || chunk >= m_chunkCount || m_vertexBuffers[chunk] == kNoBuffer) return false;
  // The buffer must be bound first: glVertexAttribPointer ties each attribute to the current array
  // buffer and takes its last argument as a byte offset into it.
  glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffers[chunk]);
  for (int a = 0; a < kAttributes; ++a) {
    glEnableVertexAttribArray(GLuint(a));
    glVertexAttribPointer(GLuint(a), kAttributeSizes[a], GL_FLOAT, GL_FALSE, GLsizei(sizeof(ZorvVertexTsr)),
                          reinterpret_cast<const void*>(intptr_t(kAttributeOffsets[a])));
  }
  if (m_indexBuffers != nullptr) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffers[0]);
  return true;
}

// Disables the attributes that Bind enabled, the sixth included, but leaves the buffer bindings as
// they are.
bool CVertexDataTsr::Unbind() {
  if (!m_uploaded) return false;
  for (int a = 0; a < kAttributes; ++a) glDisableVertexAttribArray(GLuint(a));
  return true;
}

C3DLayerGeom4Tsr::C3DLayerGeom4Tsr(C3DRendererOpenGL3* renderer, int index) : C3DLayerGeom(renderer, index == 1) {
  C3DView* view = renderer != nullptr ? renderer->Get3DView() : nullptr;
  // The parent is asked for just when the view has a window handle. If it is no COptimizerWnd, the
  // current one serves; with neither, the sheet stays null and no colours are filled.
  CWnd* parent = view != nullptr && view->m_hWnd != nullptr ? view->GetParent() : nullptr;
  m_window = dynamic_cast<COptimizerWnd*>(parent);
  if (m_window == nullptr) m_window = COptimizerWnd::GetCurrent();
  m_sheet = m_window != nullptr ? m_window->GetTessorSheet() : nullptr;
}

CVertexData* C3DLayerGeom4Tsr::CreateVertexData(unsigned int count) {
  // The data must be of this type, because the fill methods cast each record to the larger
  // ZorvVertexTsr and write beyond its base part.
  auto* data = new CVertexDataTsr(count);
  // At 76 bytes a record, this many vertices take 114,000,000 bytes.
  data->m_maxVertices = 1500000;
  return data;
}

bool C3DLayerGeom4Tsr::FillConstraint(const CTessorSheet* sheet, unsigned int pointFlags,
                                      ZorvVertexP_TN_UV_VC* record) {
  if (sheet == nullptr || sheet->IsMultiresolutionMode() || (sheet->GetDisplayMode() & kShowConstraints) == 0)
    return false;
  // The answer is dropped: true from this method means that constraint colours are on, and a free
  // point is told apart by its alpha staying 0.
  ConstraintColour(pointFlags, reinterpret_cast<ZorvVertexTsr*>(record)->constraint);
  return true;
}

bool C3DLayerGeom4Tsr::FillVertexData(int faceEntry, int pointIndex, ZorvVertexP_TN_UV_VC* record) {
  const C3DGeomObject* object = m_element.object;
  const CPointList* points = object != nullptr ? object->GetPointList() : nullptr;
  const CPt* point = points != nullptr ? points->ElementAt(pointIndex) : nullptr;
  // A missing point gets the movable flag alone and so counts as free; flags of 0 would paint it
  // red.
  const bool filled = FillConstraint(m_sheet, point != nullptr ? point->GetFlags() : CONSTRAINT_POINT_MOVABLE, record);
  const float* colour = reinterpret_cast<ZorvVertexTsr*>(record)->constraint;
  if (filled && colour[3] > 0) return true;
  // The weights, where the point has no constraint colour.
  if (m_sheet == nullptr || m_sheet->IsMultiresolutionMode() || !(m_sheet->GetDisplayMode() & kShowWeights) ||
      object == nullptr)
    return filled;
  float weight = 0;
  // The faces drawn may be a triangulated copy without the channel: the
  // node's own object then gives weights by point.
  C3DGeomObject* own = m_element.node != nullptr ? m_element.node->GetGeomObject() : nullptr;
  // A negative faceEntry is the complement of the face index, so -6 stands for face 5. The second
  // try passes face -1, which succeeds just for weights by point, as a channel with faces rejects
  // it.
  if (!WeightAtCorner(*const_cast<C3DGeomObject*>(object), faceEntry >= 0 ? faceEntry : ~faceEntry, pointIndex,
                      weight) &&
      (own == nullptr || !WeightAtCorner(*own, -1, pointIndex, weight)))
    return filled;
  float* out = reinterpret_cast<ZorvVertexTsr*>(record)->constraint;
  // The weight uses the same slot of the record as the constraint colour, in green: a weight of
  // 0.25 gives an alpha of 0.5, and values outside 0 to 1 are clamped first.
  out[0] = 0, out[1] = 1, out[2] = 0, out[3] = std::sqrt(std::clamp(weight, 0.0f, 1.0f));
  return true;
}

// The weight is written on success alone, so the caller's starting value survives a false answer.
bool WeightAtCorner(C3DGeomObject& object, int face, int pointIndex, float& weight) {
  CDependentChannels* channels = object.GetChannels();
  CFaceList* faces = nullptr;
  CPointList* values = nullptr;
  if (channels == nullptr || channels->GetChannelByIndex(0, faces, values, CHANNEL_WEIGHT) == nullptr ||
      values == nullptr || object.GetFaceList() == nullptr)
    return false;
  // Weights of the points themselves.
  if (faces == nullptr) {
    // Without a face list the values run parallel to the points, and face is not looked at.
    const CPt* value = values->ElementAt(pointIndex);
    if (value == nullptr) return false;
    weight = static_cast<const CWeightPoint*>(value)->weight;
    return true;
  }
  // The channel's faces are paired with the object's by index, so the face must exist in both
  // lists.
  if (face < 0 || unsigned(face) >= faces->GetSize() || unsigned(face) >= object.GetFaceList()->GetSize()) return false;
  int n = 0, m = 0;
  const int* corners = object.GetFaceList()->GetIndexes(unsigned(face), n);
  const int* valueCorners = faces->GetIndexes(unsigned(face), m);
  if (corners == nullptr || valueCorners == nullptr || m != n) return false;
  // Corner k of the object's face pairs with corner k of the channel's: with corners 4, 7, 9 and
  // value corners 0, 2, 5, point 7 takes value 2. If a face names the point twice, its first
  // corner decides.
  for (int k = 0; k < n; ++k)
    if (corners[k] == pointIndex) {
      const CPt* value = values->ElementAt(valueCorners[k]);
      if (value == nullptr) return false;
      weight = static_cast<const CWeightPoint*>(value)->weight;
      return true;
    }
  return false;
}

bool AttachConstraintLayers(C3DView* view) {
  auto* renderer = view != nullptr ? dynamic_cast<C3DRendererOpenGL3*>(view->GetRenderer()) : nullptr;
  if (renderer == nullptr) return false;
  view->Activate();
  bool attached = renderer->AttachLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM, new C3DLayerGeom4Tsr(renderer, 0), false, true);
  // The call stands before "&& attached", here and below, so it runs even after a refusal; the
  // result is true just when all three were accepted.
  attached = renderer->AttachLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM_TRANSPARENT, new C3DLayerGeom4Tsr(renderer, 1),
                                   false, true) && attached;
  attached = renderer->AttachShader(C3DRendererOpenGL3::GL3_SHADER_PHONG, new C3DShader(L"phong4Tsr"), true) &&
             attached;
  view->Deactivate();
  view->UpdateView(0x100000);  // the scene again through the layers now in place
  return attached;
}

void DetachConstraintLayers(C3DView* view) {
  auto* renderer = view != nullptr ? dynamic_cast<C3DRendererOpenGL3*>(view->GetRenderer()) : nullptr;
  if (renderer == nullptr) return;
  view->Activate();
  // Both layers and the shader go together, since the layers' records carry the extra attribute
  // that this shader draws.
  renderer->DetachLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM, true, false);
  renderer->DetachLayer(C3DRendererOpenGL3::GL3_LAYER_GEOM_TRANSPARENT, true, false);
  renderer->DetachShader(C3DRendererOpenGL3::GL3_SHADER_PHONG, true);
  view->Deactivate();
  view->UpdateView(0x100000);  // the scene again through the layers now in place
}

// ---------------------------------------------------------------------------
// Source outlines

C3DLayerSourceOutline::C3DLayerSourceOutline(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {
  C3DView* view = renderer != nullptr ? renderer->Get3DView() : nullptr;
  CWnd* parent = view != nullptr && view->m_hWnd != nullptr ? view->GetParent() : nullptr;
  COptimizerWnd* window = dynamic_cast<COptimizerWnd*>(parent);
  if (window == nullptr) window = COptimizerWnd::GetCurrent();
  m_sheet = window != nullptr ? window->GetTessorSheet() : nullptr;
}

bool C3DLayerSourceOutline::Render(float* projection, float* modelView, C3DView* view, C3DShader*) {
  C3DRendererOpenGL3* renderer = GetRenderer();
  C3DScene* scene = renderer != nullptr ? renderer->GetScene() : nullptr;
  // Outlines require a result, the reverse of FillConstraint, which colours points until there is
  // one.
  if (scene == nullptr || view == nullptr || m_sheet == nullptr || !m_sheet->IsMultiresolutionMode() ||
      !(m_sheet->GetDisplayMode() & kShowSourceOutlines))
    return false;
  CGLRenderingMode lines(view, 0x800009, 0);
  // The matrix and colour calls below act on the fixed pipeline, which program 0 brings back.
  glUseProgram(0);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glColor4f(1.0f, 0.5f, 0.15f, 1.0f);
  const int t = scene->GetCurrentTime();
  C3DNodePos pos = scene->GetFirstNode(0xFFFFFFFFu, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    auto* replayable = dynamic_cast<CMultiresolutionObject*>(node->GetBaseObject());
    C3DExtObject* source = replayable != nullptr ? replayable->GetExtObject() : nullptr;
    // Skipped nodes leave before PrepareDisplayedObject is called, so there is nothing to restore
    // for them.
    if (source == nullptr || node->IsFlagSet(1)) continue;
    C4x4TMatrix<float> tm;
    node->GetNodeTM(t, tm, true);
    const glmatrix::Mat model = glmatrix::FromRowMajor(tm);
    // The view matrix is reloaded for each node, or the transforms of earlier nodes would pile up.
    // A vertex passes through the node's matrix first and then through modelView.
    glLoadMatrixf(modelView);
    glMultMatrixf(model.data());
    // The initial geometry for the drawing, then what it showed before.
    const bool optimised = source->PrepareDisplayedObject(false);
    const C3DFaceList* faces = source->GetFaceList();
    const CPointList* points = source->C3DGeomObject::GetPointList();
    // With a null list the loop does not start, and control still reaches the call that restores
    // the source.
    for (unsigned int f = 0; faces != nullptr && points != nullptr && f < faces->GetSize(); ++f) {
      if (faces->GetFaceFlags(f) & 1) continue;
      int n = 0;
      const int* corners = faces->GetIndexes(f, n);
      // The loop joins the last corner to the first, so a face of four corners gives four lines;
      // corners without a point are left out.
      glBegin(GL_LINE_LOOP);
      for (int k = 0; corners != nullptr && k < n; ++k)
        if (const auto* p = static_cast<const C3DTPoint<float>*>(points->ElementAt(corners[k]))) glVertex3fv(&p->x);
      glEnd();
    }
    source->PrepareDisplayedObject(optimised);
  }
  return true;
}

bool AttachSourceOutlineLayer(C3DView* view) {
  auto* renderer = view != nullptr ? dynamic_cast<C3DRendererOpenGL3*>(view->GetRenderer()) : nullptr;
  if (renderer == nullptr) return false;
  // A repeated call answers true without building a second layer.
  if (dynamic_cast<C3DLayerSourceOutline*>(renderer->GetLayer(C3DRendererOpenGL3::GL3_LAYER_EXTRA)) != nullptr)
    return true;
  return renderer->AttachLayer(C3DRendererOpenGL3::GL3_LAYER_EXTRA, new C3DLayerSourceOutline(renderer), true, true);
}

void DetachSourceOutlineLayer(C3DView* view) {
  auto* renderer = view != nullptr ? dynamic_cast<C3DRendererOpenGL3*>(view->GetRenderer()) : nullptr;
  // The slot may hold a layer of another type, so it is emptied just when the outlines are in it.
  if (renderer != nullptr &&
      dynamic_cast<C3DLayerSourceOutline*>(renderer->GetLayer(C3DRendererOpenGL3::GL3_LAYER_EXTRA)) != nullptr)
    renderer->DetachLayer(C3DRendererOpenGL3::GL3_LAYER_EXTRA, true, true);
}
