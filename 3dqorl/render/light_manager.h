// C3DLightManager: the two lights of the OpenGL 3 renderer, each a
// position in world space with the projection and view matrices of a
// camera placed at the light and aimed at the view's target. The lights
// follow the viewing camera and are recomputed at the start of every
// frame; light 0 is also the shadow camera.
#pragma once

class C3DView;

class C3DLightManager {
 public:
  C3DLightManager() = default;
  C3DLightManager(const C3DLightManager&) = default;
  C3DLightManager& operator=(const C3DLightManager&) = default;
  virtual ~C3DLightManager() = default;

  void UpdateLightPos(C3DView* view);
  // Light 1 for 1, light 0 for every other value.
  float* GetLightGLPos(int light) { return Light(light).position; }
  float* GetLightGLProjectionMatrix(int light) { return Light(light).projection; }
  float* GetLightGLViewMatrix(int light) { return Light(light).view; }

 private:
  struct LightRecord {
    float projection[16];
    float view[16];
    float position[3];
  };
  LightRecord& Light(int light) { return light == 1 ? m_light1 : m_light0; }

  LightRecord m_light0{};
  LightRecord m_light1{};
};
