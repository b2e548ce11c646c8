// C3DCamera: a camera (kind 32) or a point of interest (kind 0x1000000) that
// a scene node places in the scene. It has no geometry of its own; its
// parameters live in the object's custom data, each read with its default
// when absent, and it owns the polygon object that shows it: a camera body
// with its lens, two film reels and the viewing pyramid, in the camera's
// frame, looking along -z.
//
// C3DCustomDataHelper reads and writes the two records that the viewer keeps
// in a bag: its camera state under 'CMGR' and a point of interest's
// description under 'POI ', each as a nested bag that the record's own class
// fills and reads (any class with Save (bag, clear first) and Load (bag)).
#pragma once

#include <cstdint>

#include "3dqorl/objects/base_object.h"
#include "qorltools/runtime/fourcc.h"

// The projection type of a camera; its values are the viewer's.
enum _CAMERA_PROJECTION_TYPE : int {};

class C3DCamera : public C3DBaseObject {
  XDECLARE_CREATABLE_CLASS(C3DCamera)
 public:
  // The parameter keys.
  static constexpr unsigned int kFovKey = FCC("cafo");
  static constexpr unsigned int kAspectKey = FCC("caar");
  static constexpr unsigned int kNearKey = FCC("canc");
  static constexpr unsigned int kFarKey = FCC("cafc");
  static constexpr unsigned int kFocusKey = FCC("cafd");
  static constexpr unsigned int kApertureKey = FCC("caap");
  static constexpr unsigned int kZoomKey = FCC("cazm");
  static constexpr unsigned int kProjectionKey = FCC("capj");
  static constexpr unsigned int kTargetKey = FCC("catg");

  static constexpr double kDefaultFov = 0.7853981633974483;  // pi / 4
  static constexpr double kDefaultAspect = 1.0;
  static constexpr double kDefaultClip = -1.0;  // not given
  static constexpr double kDefaultFocus = 0.0;
  static constexpr double kDefaultAperture = 8.0;
  static constexpr double kDefaultZoom = 1.0;
  static constexpr unsigned long long kNoTarget = ~0ull;

  // An auxiliary object of kind OBJECT_KIND_CAMERA or OBJECT_KIND_POI.
  explicit C3DCamera(unsigned int kind = OBJECT_KIND_CAMERA);
  // The base fields; the copy makes its own displayable object when asked.
  C3DCamera(const C3DCamera& source) : C3DBaseObject(source) {}

  // ---- parameters
  // Field of view in radians, across the horizontal extent of the view.
  double GetFov() const { return GetValue(kFovKey, kDefaultFov); }
  void SetFov(double radians) { m_customData.SetDouble(kFovKey, radians); }
  // Width over height.
  double GetAspectRatio() const { return GetValue(kAspectKey, kDefaultAspect); }
  void SetAspectRatio(double ratio) { m_customData.SetDouble(kAspectKey, ratio); }
  double GetNearClip() const { return GetValue(kNearKey, kDefaultClip); }
  void SetNearClip(double distance) { m_customData.SetDouble(kNearKey, distance); }
  double GetFarClip() const { return GetValue(kFarKey, kDefaultClip); }
  void SetFarClip(double distance) { m_customData.SetDouble(kFarKey, distance); }
  // Near, then far.
  void SetNearFarClip(double nearClip, double farClip) {
    SetNearClip(nearClip);
    SetFarClip(farClip);
  }
  double GetFocusDistance() const { return GetValue(kFocusKey, kDefaultFocus); }
  void SetFocusDistance(double distance) { m_customData.SetDouble(kFocusKey, distance); }
  double GetAperture() const { return GetValue(kApertureKey, kDefaultAperture); }
  void SetAperture(double aperture) { m_customData.SetDouble(kApertureKey, aperture); }
  double GetZoom() const { return GetValue(kZoomKey, kDefaultZoom); }
  void SetZoom(double zoom) { m_customData.SetDouble(kZoomKey, zoom); }
  _CAMERA_PROJECTION_TYPE GetProjection() const;
  void SetProjection(_CAMERA_PROJECTION_TYPE projection) { m_customData.SetInt(kProjectionKey, int(projection)); }
  // The persistent id of the node the camera looks at; all ones when unset.
  unsigned long long GetTarget() const;
  void SetTarget(unsigned long long nodeId) { m_customData.SetULongInt(kTargetKey, nodeId); }
  // 'catg' is present, whatever its value.
  bool HasTarget() const { return IsDefined(kTargetKey); }
  bool IsDefined(unsigned int key) const { return m_customData.HasData(key); }

  // ---- the protocol
  // The low 32 bits of the bit patterns of aperture, focus distance, field
  // of view, aspect ratio and zoom (0 for a zero value), plus the projection
  // shifted left by 4, wrapping; clipping and target do not count.
  unsigned int GetChecksum(unsigned int flags) const override;
  // The base move, then the displayable object follows.
  void SetScene(C3DScene* scene) override;
  bool IsFinalObject() const override { return false; }
  // The displayable object, built on first request from the field of view
  // and aspect ratio of that moment and kept from then on.
  C3DBaseObject* GetFinalObject(bool take) override;

  // ---- view matrices
  // The view matrix of an eye at eye looking at target with up as the up
  // direction: rows S, U, F with translations -(S.E), -(U.E), -(F.E), where
  // F = E - T, S = up x F and U = F x S, each normalised unless shorter than
  // 1e-15. Always true.
  static bool LookAt(C4x4TMatrix<float>& matrix, const C3DTPoint<float>& eye, const C3DTPoint<float>& target,
                     const C3DTVector<float>& up);
  // The inverse of the LookAt matrix, which places an object at the eye
  // looking at the target; false, matrix untouched, when it is singular.
  static bool PositionMatrix(C4x4TMatrix<float>& matrix, const C3DTPoint<float>& eye,
                             const C3DTPoint<float>& target, const C3DTVector<float>& up);

 protected:
  // Gives back the displayable object.
  ~C3DCamera() override;

  double GetValue(unsigned int key, double def) const {
    double value = def;
    m_customData.GetDouble(key, value, def);
    return value;
  }
  // The camera icon, joined to the camera's scene.
  C3DObject* GenerateDisplayable() const;

  // The generated polygon object that shows the camera (one reference), or
  // none.
  C3DObject* m_displayObject = nullptr;
};

class C3DCustomDataHelper {
 public:
  static constexpr unsigned int kCameraMgrKey = FCC("CMGR");
  static constexpr unsigned int kPoiKey = FCC("POI ");

  // Unbound.
  C3DCustomDataHelper() {}
  explicit C3DCustomDataHelper(CCustomData& data) : m_data(&data) {}
  // The object's custom data; unbound for a null object.
  explicit C3DCustomDataHelper(C3DBaseObject* object) : m_data(object != nullptr ? &object->GetCustomData() : nullptr) {}
  C3DCustomDataHelper(const C3DCustomDataHelper&) = default;
  C3DCustomDataHelper& operator=(const C3DCustomDataHelper&) = default;
  C3DCustomDataHelper& operator=(CCustomData& data) {
    m_data = &data;
    return *this;
  }

  bool IsBound() const { return m_data != nullptr; }
  bool HasCameraMgr() const { return Has(kCameraMgrKey); }
  bool HasPoi() const { return Has(kPoiKey); }

  // The camera state of the bag loaded into manager: false when unbound,
  // without 'CMGR', when the nested bag cannot be read or when the manager
  // refuses it (then manager keeps what it loaded).
  template <class CameraManager>
  bool GetCameraMgr(CameraManager& manager) const {
    CCustomData record;
    return GetRecord(kCameraMgrKey, record) && manager.Load(record);
  }
  // The same for the point of interest under 'POI '.
  template <class Poi>
  bool GetPoi(Poi& poi) const {
    CCustomData record;
    return GetRecord(kPoiKey, record) && poi.Load(record);
  }
  // The manager saved into a new bag stored under 'CMGR', replacing any
  // earlier record; nothing when unbound.
  template <class CameraManager>
  void SetCameraMgr(const CameraManager& manager) {
    if (m_data == nullptr) return;
    CCustomData record;
    manager.Save(record, true);
    m_data->SetCustomData(kCameraMgrKey, record);
  }
  template <class Poi>
  void SetPoi(const Poi& poi) {
    if (m_data == nullptr) return;
    CCustomData record;
    poi.Save(record, true);
    m_data->SetCustomData(kPoiKey, record);
  }

 private:
  bool Has(unsigned int key) const { return m_data != nullptr && m_data->HasData(key); }
  // The nested bag under key; false when unbound, absent or unreadable.
  bool GetRecord(unsigned int key, CCustomData& record) const {
    return Has(key) && m_data->GetCustomData(key, record);
  }

  CCustomData* m_data = nullptr;
};
