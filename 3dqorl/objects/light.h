// C3DLight: a light (kind 64) that a scene node places and orients. Its
// parameters (kind of light, colour, intensity, cone angles, attenuation
// radii) live in the object's custom data, each read with its default when
// absent, and it owns the polygon object that shows it: a shape by kind of
// light, built on first request.
#pragma once

#include "3dqorl/objects/base_object.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/rgb_color.h"

// The kinds of light.
enum _LIGHT_KIND : int {
  LIGHT_DIRECTIONAL = 0,
  LIGHT_OMNI = 1,
  LIGHT_SPOT = 2,
};

class C3DLight : public C3DBaseObject {
  XDECLARE_CREATABLE_CLASS(C3DLight)
 public:
  static constexpr unsigned int kKindKey = FCC("lknd");
  static constexpr unsigned int kColorKey = FCC("lclr");
  static constexpr unsigned int kIntensityKey = FCC("lint");
  static constexpr unsigned int kInnerAngleKey = FCC("lina");
  static constexpr unsigned int kOuterAngleKey = FCC("loua");
  static constexpr unsigned int kInnerRadiusKey = FCC("linr");
  static constexpr unsigned int kOuterRadiusKey = FCC("lour");

  static constexpr double kDefaultIntensity = 1.0;
  static constexpr double kDefaultOuterAngle = 0.5235987755982988;  // pi / 6

  // An auxiliary object of kind OBJECT_KIND_LIGHT.
  C3DLight();
  // The base fields; the copy makes its own displayable object when asked.
  C3DLight(const C3DLight& source) : C3DBaseObject(source) {}

  // ---- parameters
  // 0 directional, 1 omni, 2 spot; other values are kept as they are.
  int GetLightKind() const;
  void SetLightKind(int kind) { m_customData.SetInt(kKindKey, kind); }
  // Black with alpha 255 unless four colour bytes are stored.
  CRGBColor GetColor() const;
  void SetColor(const CRGBColor& color);
  double GetIntensity() const { return GetValue(kIntensityKey, kDefaultIntensity); }
  void SetIntensity(double intensity) { m_customData.SetDouble(kIntensityKey, intensity); }
  // Radians; the outer angle is the full opening of the spot cone.
  double GetInnerAngle() const { return GetValue(kInnerAngleKey, 0.0); }
  void SetInnerAngle(double radians) { m_customData.SetDouble(kInnerAngleKey, radians); }
  double GetOuterAngle() const { return GetValue(kOuterAngleKey, kDefaultOuterAngle); }
  void SetOuterAngle(double radians) { m_customData.SetDouble(kOuterAngleKey, radians); }
  double GetInnerRadius() const { return GetValue(kInnerRadiusKey, 0.0); }
  void SetInnerRadius(double radius) { m_customData.SetDouble(kInnerRadiusKey, radius); }
  double GetOuterRadius() const { return GetValue(kOuterRadiusKey, 0.0); }
  void SetOuterRadius(double radius) { m_customData.SetDouble(kOuterRadiusKey, radius); }
  // Removes both attenuation radii, which then read 0.
  void ClearAttenuation();

  // ---- the protocol
  bool IsFinalObject() const override { return false; }
  // The displayable object of the light kind of the first request, joined
  // to the light's scene of that moment and kept from then on; null for a
  // kind other than 0 to 2.
  C3DBaseObject* GetFinalObject(bool take) override;

 protected:
  // Gives back the displayable object.
  ~C3DLight() override;

  double GetValue(unsigned int key, double def) const {
    double value = def;
    m_customData.GetDouble(key, value, def);
    return value;
  }

  // The generated polygon object that shows the light (one reference), or
  // none.
  C3DObject* m_displayObject = nullptr;
};
