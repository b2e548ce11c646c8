// CSelectionManager: the picking service of a 3D view. It keeps the screen
// areas that overlay layers draw over the view (each taking a click before
// the 3D scene), tells event callbacks about them, forwards rectangle
// selections to the view's renderer, builds the ray through a screen point
// and casts a ray against a node's triangles.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/point_types.h"
#include "3dqorl/scene/scene.h"
#include "platform/win32/geometry.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/geometry_values.h"

class CGeomInfo;

// What picking needs of a view's renderer: the client area of its window,
// the view and projection matrices of its view settings (column vectors,
// OpenGL clip space), the scene it shows, and its rectangle selections. The
// renderer implements it.
class I3DPickView {
 public:
  virtual ~I3DPickView() = default;
  virtual CXRect GetPickClientRect() const = 0;
  virtual C4x4TMatrix<float> GetPickViewMatrix() const = 0;
  virtual C4x4TMatrix<float> GetPickProjectionMatrix() const = 0;
  virtual C3DScene* GetPickScene() const = 0;
  virtual unsigned int SelectNodesFromRect(C3DNodeArray& nodes, const CXRect& rect, unsigned int flags) = 0;
  virtual void SelectFacesFromRect(const CXRect& rect, unsigned int a, unsigned int b) = 0;
  virtual void SelectPointsFromRect(const CXRect& rect, unsigned int a, unsigned int b) = 0;
};

// A layer whose 2D areas can be picked.
class I2DSelectableContainer {
 public:
  virtual ~I2DSelectableContainer() = default;
  virtual bool HitTestArea(int id, POINT point) = 0;
  virtual bool SelectArea(int id) = 0;
  // -1: whatever the container has selected.
  virtual void UnSelectArea(int id) = 0;
};

class CSelectionManager {
 public:
  enum SelectionEvent { AREA_REGISTERED = 1, AREA_UNREGISTERED = 2, AREA_SELECTED = 3, AREA_UNSELECTED = 4 };
  using EventCallback = bool (*)(CSelectionManager* manager, SelectionEvent event, int id, void* data);

  struct AreaData {
    void* context = nullptr;
    std::unique_ptr<CCustomData> customData;  // created when first asked for
    unsigned int type = 0;
    I2DSelectableContainer* container = nullptr;
    virtual ~AreaData() = default;
  };
  struct CallbackData {
    void* data = nullptr;
    unsigned int filter = 0;  // 0: every area type
  };

  CSelectionManager() = default;
  // Copies the counter, the selected container and both registries; a
  // copied area's custom data belongs to the copy alone.
  CSelectionManager(const CSelectionManager& other);
  CSelectionManager& operator=(const CSelectionManager& other);
  virtual ~CSelectionManager() = default;

  // ---- areas
  int RegisterScreenArea(I2DSelectableContainer* container, unsigned int type, void* context);
  void UnRegisterScreenArea(int id);
  unsigned int UnRegisterScreenAreaByContainer(I2DSelectableContainer* container);
  unsigned int UnRegisterScreenAreaByType(unsigned int type);
  I2DSelectableContainer* GetScreenAreaContainer(int id) const;
  void* GetScreenAreaCtxt(int id) const;
  unsigned int GetScreenAreaType(int id) const;
  bool GetScreenAreaCustomData(int id, CCustomData& out);
  // Position of the first area, 0xFFFFFFFF when none.
  unsigned int GetFirstScreenArea() const;
  // The id at position; position moves on (0xFFFFFFFF after the last).
  int GetNextScreenArea(unsigned int& position) const;

  // ---- callbacks
  void AddEventCallback(EventCallback callback, void* data, unsigned int filter);
  bool RemoveEventCallback(EventCallback callback);

  // ---- selection
  // The area that takes a click at point, or -1.
  int TestAreas(POINT point);
  bool OnSelect(I2DSelectableContainer* container, int id);
  void OnUnSelect(I2DSelectableContainer* container, int id);
  virtual bool SelectNodesFromRect(I3DPickView* renderer, C3DNodeArray& nodes, const CXRect& rect,
                                   unsigned int flags, unsigned int kinds, unsigned int unused);
  virtual void SelectFacesFromRect(I3DPickView* renderer, const CXRect& rect, unsigned int a, unsigned int b);
  virtual void SelectPointsFromRect(I3DPickView* renderer, const CXRect& rect, unsigned int a, unsigned int b);

  // ---- rays
  // The unit direction of the ray through a point of the view's client
  // area, unprojected through the view's projection and view matrices.
  // Without a usable view (no renderer, an empty client area, a singular
  // matrix) the direction is the view's -V axis, or left as it was without
  // a renderer.
  void GetRayFromScreen(C3DTVector<float>& direction, I3DPickView* renderer, POINT point);
  // The nearest hit of the ray on the triangles of the geometry (the node's
  // final object in world space, or the geometry's object); face is the
  // index in the object's faces when they are all triangles, else in their
  // triangulation; -1 and hit unchanged when nothing is hit.
  static bool RayCastNode(CGeomInfo* geometry, C3DTPoint<float>& hit, int& face, const C3DTPoint<float>& origin,
                          const C3DTVector<float>& direction);
  static bool RayCastNode(CGeomInfo* geometry, C3DTPoint<float>& hit, const C3DTPoint<float>& origin,
                          const C3DTVector<float>& direction);

 private:
  void Notify(SelectionEvent event, int id, unsigned int type);
  void CopyFrom(const CSelectionManager& other);

  int m_lastAreaId = 0;
  I2DSelectableContainer* m_selected = nullptr;
  std::map<int, std::unique_ptr<AreaData>> m_areas;
  std::vector<std::pair<EventCallback, CallbackData>> m_callbacks;
};
