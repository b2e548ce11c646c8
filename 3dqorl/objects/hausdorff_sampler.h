// CHausdorffSampler: one direction of the two-way mesh distance. It scatters
// sample points over a source object (at its points, along its edges and
// inside its faces) and measures each one's distance to the closest face of
// a target object through the target face list's grid.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/face_grid_map.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"

class ProcessProgressInfo;

// Options word of the mesh comparison.
enum : unsigned int {
  GC_SAMPLE_VERTEX = 0x1,
  GC_SAMPLE_EDGE = 0x2,
  GC_SAMPLE_FACE = 0x4,
  GC_USED_POINTS_ONLY = 0x8,
  GC_FACE_MONTECARLO = 0x10,
  GC_FACE_SUBDIVISION = 0x20,
  GC_NORMALIZE_SMALLEST_SIDE = 0x80,
  GC_SAMPLES_4X = 0x10000,
  GC_SAMPLES_6X = 0x20000,
  GC_SAMPLES_10X = 0x40000,
  GC_SAMPLES_MASK = 0x70000,
};

// The point flag that marks the points a face uses.
inline constexpr unsigned int kUsedPointFlag = 0x1000000;

class CHausdorffSampler {
 public:
  CHausdorffSampler(const C3DGeomObject* source, const C3DGeomObject* target, unsigned int options, double limit);
  ~CHausdorffSampler() = default;
  CHausdorffSampler(const CHausdorffSampler&) = delete;
  CHausdorffSampler& operator=(const CHausdorffSampler&) = delete;

  void SetProgressInfo(ProcessProgressInfo* progress) { m_progress = progress; }

  // The steps of a run that write to the objects: the used-point marks and
  // the objects' box caches. A comparison prepares both directions before
  // they run at the same time; Run prepares when nobody did.
  void Prepare();
  // One direction; false when it cannot be measured (a missing or
  // non-triangular object, a source of less than 1e-6 in area).
  bool Run();
  // The distance of one sample, with all bookkeeping; +inf when cancelled or
  // when no target face is found.
  double AddSample(const C3DTPoint<double>& point);

  // The passes.
  void SampleVertices();
  void SampleEdges();
  void SampleFacesMontecarlo();
  void SampleFacesSubdivision();
  void SampleFacesSimilar();
  void AddRandomTrianglePoint(const C3DTPoint<double>& p0, const C3DTPoint<double>& p1, const C3DTPoint<double>& p2);
  bool SubdivideTriangle(const C3DTPoint<double>& p0, const C3DTPoint<double>& p1, const C3DTPoint<double>& p2,
                         int depth);
  void SampleTriangleLattice(const C3DTPoint<double>& p0, const C3DTPoint<double>& p1, const C3DTPoint<double>& p2,
                             int k);
  // n evenly spaced samples strictly between a and b.
  void SampleSegment(const C3DTPoint<double>& a, const C3DTPoint<double>& b, int n);
  // The sum of the areas of the source's non-deleted faces.
  double GetSourceArea() const;
  void SetSampleDensity(double density);
  void SetSampleCount(unsigned int count);

  // The log block of this direction (12 or 21); only with the log on.
  void WriteLog(int direction) const;

  double GetMaximum() const { return m_maximum; }
  double GetMean() const { return m_mean; }
  double GetRMS() const { return m_rms; }
  double GetNormalization() const { return m_normalization; }
  double GetDensity() const { return m_density; }
  unsigned int GetTargetCount() const { return m_targetCount; }
  unsigned int GetTotalSamples() const { return m_totalSamples; }
  unsigned int GetVertexSamples() const { return m_vertexSamples; }
  unsigned int GetEdgeSamples() const { return m_edgeSamples; }
  unsigned int GetFaceSamples() const { return m_faceSamples; }
  bool IsStopped() const { return m_stop; }

 private:
  // The run-time library's generator (values 0 to 32767), one per sampler.
  int Random() {
    m_seed = m_seed * 214013u + 2531011u;
    return int((m_seed >> 16) & 0x7FFF);
  }
  C3DTPoint<double> Corner(const int* corners, int k) const;

  ProcessProgressInfo* m_progress = nullptr;
  const C3DGeomObject* m_source;
  const C3DGeomObject* m_target;
  CGeomInfo m_sourceInfo;
  CGeomInfo m_targetInfo;
  C3DFaceGridMap* m_grid = nullptr;
  // The face the last sample was found nearest to: the next sample most
  // often lies on it too.
  unsigned int m_lastFace = 0xFFFFFFFFu;
  double m_normalization = 0.0;
  unsigned int m_options;
  double m_limit;
  double m_density = 0.0;
  unsigned int m_targetCount = 0;
  unsigned int m_totalSamples = 0;
  unsigned int m_faceSamples = 0;
  unsigned int m_edgeSamples = 0;
  unsigned int m_vertexSamples = 0;
  double m_maximum = 0.0;
  double m_mean = 0.0;
  double m_rms = 0.0;
  double m_sourceArea = 0.0;
  bool m_stop = false;
  long long m_timeInit = 0, m_timeVertex = 0, m_timeEdgeGraph = 0, m_timeEdge = 0, m_timeFace = 0;

  bool m_prepared = false;
  C3DTBBox<float> m_sourceBox;
  C3DTBBox<float> m_targetBox;
  uint32_t m_seed = 1;
};
