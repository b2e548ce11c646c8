// Fixtures of the scene optimizer's tests: rolling grids as reducible
// objects, scenes of them, and a callback that records every code it gets.
#pragma once

#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "3dqorl/scene/scene.h"
#include "decimation_test_support.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/scene_optimizer.h"

namespace opttest {

// An n x n grid of quads as two triangles each over a rolling surface that
// seed varies; (n + 1)² points, 2n² faces.
inline C3DExtObject* Grid(int n, int seed = 0) {
  std::vector<dectest::XYZ> v;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      v.push_back({float(x) / n, float(y) / n,
                   float(0.08 * std::sin(x * (0.3 + 0.05 * seed)) * std::cos(y * 0.23) + 0.01 * std::sin(x * 0.9 + y + seed))});
  return new C3DExtObject(dectest::MakePoints(v).release(), dectest::MakeFaces(dectest::GridFaces(n)).release(),
                          nullptr);
}

struct ReleaseScene {
  void operator()(C3DScene* s) const { DeleteMe(s); }
};
using ScenePtr = std::unique_ptr<C3DScene, ReleaseScene>;

// A node holding object (taking its reference) under parent, or at the top.
inline C3DSceneNode* AddObject(C3DScene& scene, C3DBaseObject* object, C3DSceneNode* parent = nullptr) {
  auto* node = new C3DSceneNode(object);
  scene.AddNode(parent, node, true);
  return node;
}

// A scene of one grid per size, seeded by position.
inline C3DScene* GridScene(const std::vector<int>& sizes) {
  auto* scene = new C3DScene;
  for (size_t i = 0; i < sizes.size(); ++i) AddObject(*scene, Grid(sizes[i], int(i)));
  return scene;
}

// The reducible objects of the scene's nodes, in node order.
inline std::vector<C3DExtObject*> Objects(C3DScene& scene) {
  std::vector<C3DExtObject*> out;
  C3DNodePos pos = scene.GetFirstNode(7, 1, nullptr, nullptr);
  C3DBaseObject* object = nullptr;
  while (scene.GetNextNode(object, pos) != nullptr)
    if (auto* e = dynamic_cast<C3DExtObject*>(object)) out.push_back(e);
  return out;
}

// Every call of a callback: the code, a copy of the record and the thread.
struct Call {
  unsigned int code;
  TessorProgressInfo info;
  bool mainThread;
};

struct Recorder {
  std::mutex lock;
  std::vector<Call> calls;
  std::thread::id main = std::this_thread::get_id();
  // What a cancel query answers.
  bool cancel = false;

  static bool Callback(unsigned int code, const TessorProgressInfo& info, void* user) {
    auto* self = static_cast<Recorder*>(user);
    std::lock_guard<std::mutex> guard(self->lock);
    self->calls.push_back({code, info, std::this_thread::get_id() == self->main});
    return (code & TESSOR_PROGRESS_CANCEL) != 0 && self->cancel;
  }
  void Install(CSceneOptimizer& optimizer) { optimizer.SetProgressCallback(&Callback, this); }
  // The codes sent on the main thread, cancel queries left out.
  std::vector<unsigned int> MainCodes() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<unsigned int> out;
    for (const Call& c : calls)
      if (c.mainThread && c.code != TESSOR_CODE_CANCEL) out.push_back(c.code);
    return out;
  }
  // The record of the first call with code.
  TessorProgressInfo First(unsigned int code) {
    std::lock_guard<std::mutex> guard(lock);
    for (const Call& c : calls)
      if (c.code == code) return c.info;
    return TessorProgressInfo();
  }
  int Count(unsigned int code) {
    std::lock_guard<std::mutex> guard(lock);
    int n = 0;
    for (const Call& c : calls) n += c.code == code;
    return n;
  }
};

// Sets the default mode on every object, as the clients do.
inline void Prepare(CSceneOptimizer& optimizer) {
  optimizer.LockInitialization();
  optimizer.SetOptimizeMode(kDefaultOptimizeMode, true);
  optimizer.UnlockInitialization();
}

// A scene of grids bound to an optimizer (not owned) and prepared.
struct PreparedScene {
  ScenePtr scene;
  CSceneOptimizer optimizer;
  explicit PreparedScene(const std::vector<int>& sizes, unsigned int flags = 0)
      : scene(GridScene(sizes)), optimizer(flags) {
    optimizer.SetScene(*scene, false);
    Prepare(optimizer);
  }
};

}  // namespace opttest
