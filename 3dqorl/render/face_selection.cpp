/*
 * Selects polygon faces by a window rectangle, counts the flagged ones and paints them over the
 * view. SelectFacesInRect first gathers marks for each object over all its nodes and only then
 * changes flags. The flags live in the object's face list, so nodes sharing an object share its
 * selection, and the other two functions read the same flags back. All three walk the scene
 * through SelectableObject, which guarantees the face and point lists they dereference. Drawing
 * needs a current GL context.
 */
#include "3dqorl/render/face_selection.h"

#include "platform/gl/gl_functions.h"

#include <algorithm>
#include <map>
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/objects/geom_object.h"

namespace {

// The low byte of the mode says how to combine and higher bits are options. A low byte that is
// none of these three adds the faces inside and leaves the rest alone.
constexpr unsigned int kModeReplace = 1, kModeToggle = 2, kModeRemove = 4, kFrontFacesOnly = 0x100;
// Faces that are not drawn: degenerate, without data, or hidden.
constexpr unsigned int kUnshownFaces = FACE_INVALID | FACE_UNDEFINED | 0x4u;
constexpr unsigned int kFacePropertiesChanged = 4;

// valid stays false for a missing point or one not in front of the eye, which rules out the faces
// using it.
struct ScreenPoint {
  double x = 0, y = 0;
  bool valid = false;
};

// World to window: clip = projection * view * p, then the viewport of the
// client area with rows counted from the top.
class Projection {
 public:
  explicit Projection(const I3DPickView& view) : m_client(view.GetPickClientRect()) {
    const C4x4TMatrix<float> p = view.GetPickProjectionMatrix(), v = view.GetPickViewMatrix();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        // The product is formed once, in double, so each point costs a single matrix
        // multiplication.
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += double(p.m[r][k]) * v.m[k][c];
        m_pv[r][c] = sum;
      }
  }
  // An empty client area would collapse all points onto one line and an inverted one would mirror
  // them.
  bool Usable() const { return m_client.right > m_client.left && m_client.bottom > m_client.top; }
  ScreenPoint ToWindow(float x, float y, float z) const {
    double clip[4];
    for (int r = 0; r < 4; ++r) clip[r] = m_pv[r][0] * x + m_pv[r][1] * y + m_pv[r][2] * z + m_pv[r][3];
    ScreenPoint s;
    // Behind the eye (or on its plane) nothing projects.
    if (!(clip[3] > 1e-12)) return s;
    // After the divide, -1..1 spans the client area. In an area of 800 by 600 at the origin, (0,
    // 0) lands on (400, 300), and y = 1 lands on row 0, the top.
    const double w = double(m_client.right) - m_client.left, h = double(m_client.bottom) - m_client.top;
    s.x = m_client.left + (clip[0] / clip[3] + 1.0) * 0.5 * w;
    s.y = m_client.top + (1.0 - clip[1] / clip[3]) * 0.5 * h;
    s.valid = true;
    return s;
  }

 private:
  CXRect m_client;
  double m_pv[4][4] = {};
};

// The polygon objects a rectangle may select in: shown nodes whose object
// is its own final object (the faces drawn are the faces stored).
C3DGeomObject* SelectableObject(C3DSceneNode* node) {
  if (node == nullptr || node->IsFlagSet(SCENE_NODE_HIDDEN)) return nullptr;
  C3DBaseObject* base = node->GetBaseObject();
  if (base == nullptr || base != node->GetFinalObject() || (base->GetKindOf() & OBJECT_KIND_POLYGON) == 0)
    return nullptr;
  C3DGeomObject* object = C3DBaseObject::ToGeomObject(base);
  if (object == nullptr || object->GetFaceList() == nullptr || object->GetPointList() == nullptr) return nullptr;
  return object;
}

// Marks the faces of the node's object whose corners all fall inside the
// rectangle.
void MarkFacesInside(C3DSceneNode* node, C3DGeomObject* object, const Projection& projection, double left,
                     double top, double right, double bottom, bool frontOnly, int time, std::vector<char>& inside) {
  // Corners are shared between faces, so the points are projected once up front. Nothing here
  // tests depth, so a face covered by another can be marked too.
  C4x4TMatrix<float> world;
  node->GetNodeTM(time, world, true);
  const C3DPointList& points = *object->GetPointList();
  const C3DFaceList& faces = *object->GetFaceList();
  const int pointCount = points.GetSize();
  std::vector<ScreenPoint> screen(static_cast<size_t>(pointCount));
  for (int i = 0; i < pointCount; ++i) {
    const C3DTPoint<float>* p = points[i];
    if (p == nullptr) continue;
    float x = p->x, y = p->y, z = p->z;
    world.TransformPoint(x, y, z);
    screen[size_t(i)] = projection.ToWindow(x, y, z);
  }
  // Keeps marks from earlier nodes and adds zeros for the rest; faces already marked are skipped
  // below.
  inside.resize(faces.GetSize(), 0);
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (inside[f] || (faces.GetFaceFlags(f) & kUnshownFaces) != 0) continue;
    int n = 0;
    const int* corners = faces.GetIndexes(f, n);
    if (corners == nullptr || n < 3) continue;
    bool all = true;
    double area = 0;
    // A single corner outside drops the face, so one that only crosses the rectangle is not taken.
    // Corner b is checked for range only, since its validity is tested on its own turn as a.
    for (int k = 0; k < n && all; ++k) {
      const int a = corners[k], b = corners[(k + 1) % n];
      all = a >= 0 && a < pointCount && b >= 0 && b < pointCount && screen[size_t(a)].valid;
      if (!all) break;
      const ScreenPoint& s = screen[size_t(a)];
      all = s.x >= left && s.x <= right && s.y >= top && s.y <= bottom;
      // Adds up twice the signed area. Corners (0, 10), (10, 10), (10, 0) give -100 - 100 + 100 =
      // -100, which faces the viewer.
      area += s.x * screen[size_t(b)].y - screen[size_t(b)].x * s.y;
    }
    // Rows grow downwards: a face turned towards the viewer (counter-
    // clockwise in GL) winds clockwise here, a negative area.
    if (all && (!frontOnly || area < 0)) inside[f] = 1;
  }
}

}  // namespace

// Returns how many faces changed their flag, not how many lie inside; a face seen through several
// nodes counts once.
unsigned int SelectFacesInRect(I3DPickView& view, const CXRect& rect, unsigned int mode, unsigned int flag) {
  C3DScene* scene = view.GetPickScene();
  const Projection projection(view);
  if (scene == nullptr || flag == 0 || !projection.Usable()) return 0;
  // The rectangle may be given from any corner, so its edges are put in order first.
  const double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
  const double top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
  const bool frontOnly = (mode & kFrontFacesOnly) != 0;
  const bool backsShown = (mode & kBackFacesShown) != 0;
  const unsigned int how = mode & 0xFF;
  // Per object, the faces inside under any of its instances.
  std::map<C3DGeomObject*, std::vector<char>> inside;
  C3DNodePos pos = scene->GetFirstNode(kGeomObjectKinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (C3DGeomObject* object = SelectableObject(node)) {
      std::vector<char>& marks = inside[object];
      // Working on a copy lets the counts be compared afterwards to see whether this node added a
      // front face.
      std::vector<char> here = marks;
      MarkFacesInside(node, object, projection, left, top, right, bottom, frontOnly, scene->GetCurrentTime(), here);
      // A two-sided surface the view shows from behind (none of its faces
      // turned towards the viewer inside): the side the viewer sees.
      const auto marked = [](const std::vector<char>& v) { return std::count(v.begin(), v.end(), 1); };
      if (frontOnly && backsShown && object->GetFaceMode() != C3DGeomObject::FACEMODE_SINGLE &&
          marked(here) == marked(marks))
        MarkFacesInside(node, object, projection, left, top, right, bottom, false, scene->GetCurrentTime(), here);
      // Even an object with no face inside keeps an entry, so replace mode can clear its old
      // flags.
      marks = std::move(here);
    }
  unsigned int changed = 0;
  // Flags change only after all nodes are gathered. Toggling during the walk would flip a face
  // twice, and so not at all, when two nodes of one object lie in the rectangle.
  for (auto& [object, marks] : inside) {
    C3DFaceList& faces = *object->GetFaceList();
    unsigned int before = changed;
    for (unsigned int f = 0; f < faces.GetSize() && f < marks.size(); ++f) {
      const bool was = faces.IsFaceFlagSet(f, _FACE_PROPERTIES(flag));
      // Faces outside keep their flag except in replace mode, which also clears it on unshown
      // faces, as those are never marked.
      bool now = was;
      if (marks[f])
        now = how == kModeToggle ? !was : how != kModeRemove;
      else if (how == kModeReplace)
        now = false;
      if (now == was) continue;
      faces.SetFaceFlag(f, _FACE_PROPERTIES(flag), now);
      ++changed;
    }
    // Invalidated once per object, and only if one of its faces really changed.
    if (changed != before) object->Invalidate(kFacePropertiesChanged, true);
  }
  return changed;
}

// Leaves out nodes that are themselves selected. Counting goes by node, so an object placed twice
// counts twice, and flagged faces that are hidden count as well.
FlaggedFaceCount CountFlaggedFaces(C3DScene& scene, unsigned int flag) {
  FlaggedFaceCount count;
  if (flag == 0) return count;
  std::vector<char> used;
  C3DNodePos pos = scene.GetFirstNode(kGeomObjectKinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) {
    C3DGeomObject* object = SelectableObject(node);
    if (object == nullptr || node->IsFlagSet(SCENE_NODE_SELECTED)) continue;
    const C3DFaceList& faces = *object->GetFaceList();
    const int pointCount = object->GetPointList()->GetSize();
    // Cleared for each node, so a corner shared by flagged faces counts once: two triangles with a
    // common edge give 2 faces and 4 points.
    used.assign(size_t(std::max(0, pointCount)), 0);
    unsigned int here = 0;
    for (unsigned int f = 0; f < faces.GetSize(); ++f) {
      if (!faces.IsFaceFlagSet(f, _FACE_PROPERTIES(flag))) continue;
      ++here;
      int n = 0;
      const int* corners = faces.GetIndexes(f, n);
      for (int k = 0; corners != nullptr && k < n; ++k)
        if (corners[k] >= 0 && corners[k] < pointCount && !used[size_t(corners[k])]) {
          used[size_t(corners[k])] = 1;
          ++count.points;
        }
    }
    // A node without flagged faces does not count as an object.
    if (here == 0) continue;
    ++count.objects;
    count.faces += here;
  }
  return count;
}

namespace {

// A matrix as GL takes it: columns first.
void LoadMatrix(GLenum mode, const C4x4TMatrix<float>& m) {
  float columns[16];
  // The translation m[0][3] goes to columns[12], where glLoadMatrixf expects it.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) columns[c * 4 + r] = m.m[r][c];
  glMatrixMode(mode);
  glLoadMatrixf(columns);
}

}  // namespace

// Lays a translucent colour over flagged faces that are shown. GL is set up at the first such
// face, so with nothing to draw its state is left untouched.
void DrawFlaggedFaces(I3DPickView& view, unsigned int flag, unsigned char red, unsigned char green, unsigned char blue) {
  C3DScene* scene = view.GetPickScene();
  if (scene == nullptr || flag == 0) return;
  bool started = false;
  C3DNodePos pos = scene->GetFirstNode(kGeomObjectKinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    C3DGeomObject* object = SelectableObject(node);
    if (object == nullptr) continue;
    const C3DFaceList& faces = *object->GetFaceList();
    const C3DPointList& points = *object->GetPointList();
    const int pointCount = points.GetSize();
    C4x4TMatrix<float> world;
    bool placed = false;
    for (unsigned int f = 0; f < faces.GetSize(); ++f) {
      if (!faces.IsFaceFlagSet(f, _FACE_PROPERTIES(flag)) || (faces.GetFaceFlags(f) & kUnshownFaces) != 0) continue;
      int n = 0;
      const int* corners = faces.GetIndexes(f, n);
      if (corners == nullptr || n < 3) continue;
      if (!started) {
        started = true;
        // These groups cover the enables, colour, blending, depth and polygon settings changed
        // below. The matrices are not among them and need their own pushes.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        LoadMatrix(GL_PROJECTION, view.GetPickProjectionMatrix());
        LoadMatrix(GL_MODELVIEW, view.GetPickViewMatrix());
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        // Without culling, faces selected from behind are painted too.
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        // The overlay lies exactly on surfaces already drawn. The negative offset below pulls it
        // slightly towards the viewer and GL_LEQUAL accepts ties, so the two do not flicker
        // through each other; the depth buffer itself is left unwritten.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Alpha 160 of 255 mixes about 63 percent of this colour with what is already there.
        glColor4ub(red, green, blue, 160);
      }
      // The node's matrix is fetched at its first drawn face and reused for the others.
      if (!placed) {
        placed = true;
        node->GetNodeTM(scene->GetCurrentTime(), world, true);
      }
      glBegin(GL_POLYGON);
      for (int k = 0; k < n; ++k) {
        const C3DTPoint<float>* p = corners[k] >= 0 && corners[k] < pointCount ? points[corners[k]] : nullptr;
        if (p == nullptr) continue;
        float x = p->x, y = p->y, z = p->z;
        // The modelview matrix holds only the view, so points are brought into world space here.
        world.TransformPoint(x, y, z);
        glVertex3f(x, y, z);
      }
      glEnd();
    }
  }
  // Without a drawn face nothing was pushed, and popping would unbalance the caller's stacks.
  if (!started) return;
  // glPopMatrix acts on the current mode, so each stack is selected before its pop. The matrix
  // mode is left at GL_MODELVIEW.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}
