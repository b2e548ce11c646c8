// The plain, fast OBJ reader and writer the peers' process drivers
// (meshopt_process_driver, cgal_process_driver, openmesh_process_driver)
// share, so that the peers' whole processes differ only in their reduction:
// the whole file read at once, `v` and `f` lines only (polygons fanned,
// `a/b/c` and negative indices taken), numbers through std::from_chars and
// std::to_chars, the output built in memory and written with one call.
// Texture coordinates and normals are not carried: the peers reduce the
// positions alone.
//
// Every driver takes the same arguments and prints the same line:
//
//   DRIVER IN.obj OUT.obj RATIO [OPTION]
//
// prints "N faces of M" and exits with 0; 1 when the file cannot be read or
// written or the peer refuses the mesh (the reason on stderr, one line); 2
// for a wrong command line.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace peer_process {

// The triangles of an OBJ file: points as x, y, z floats, triangles as
// indices from 0.
struct Triangles {
  std::vector<float> xyz;
  std::vector<unsigned> indices;
  size_t points() const { return xyz.size() / 3; }
  size_t faces() const { return indices.size() / 3; }
};

inline bool ReadAll(const char* path, std::string& text) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  text.resize(size > 0 ? size_t(size) : 0);
  const bool ok = std::fread(text.data(), 1, text.size(), f) == text.size();
  std::fclose(f);
  return ok;
}

inline const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

inline bool Parse(const std::string& text, Triangles& mesh) {
  std::vector<float>& xyz = mesh.xyz;
  std::vector<unsigned>& indices = mesh.indices;
  const char* p = text.data();
  const char* const end = p + text.size();
  std::vector<long> polygon;
  while (p < end) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!eol) eol = end;
    if (eol - p > 1 && p[0] == 'v' && (p[1] == ' ' || p[1] == '\t')) {
      const char* q = p + 1;
      for (int k = 0; k < 3; ++k) {
        q = SkipBlanks(q, eol);
        float value = 0.0f;
        const auto r = std::from_chars(q, eol, value);
        if (r.ec != std::errc()) return false;
        xyz.push_back(value);
        q = r.ptr;
      }
    } else if (eol - p > 1 && p[0] == 'f' && (p[1] == ' ' || p[1] == '\t')) {
      polygon.clear();
      const char* q = p + 1;
      for (;;) {
        q = SkipBlanks(q, eol);
        if (q >= eol || *q == '\r') break;
        long index = 0;
        const auto r = std::from_chars(q, eol, index);
        if (r.ec != std::errc()) return false;
        const long points = long(xyz.size() / 3);
        index = index < 0 ? points + index : index - 1;
        if (index < 0 || index >= points) return false;
        polygon.push_back(index);
        q = r.ptr;
        while (q < eol && *q != ' ' && *q != '\t' && *q != '\r') ++q;  // the /vt/vn part
      }
      for (size_t k = 2; k < polygon.size(); ++k)
        indices.insert(indices.end(), {unsigned(polygon[0]), unsigned(polygon[k - 1]), unsigned(polygon[k])});
    }
    p = eol + 1;
  }
  return true;
}

inline void Append(std::string& out, float value) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

inline void Append(std::string& out, unsigned value) {
  char buffer[16];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

// Why a halfedge mesh cannot take the triangle `f` after the ones before
// it (which it took): one of its edges already has two faces, one of its
// edges runs the same way in a face before (the two disagree in
// orientation), or else one of its points would join two fans of faces
// that meet only there. Read only when a peer refuses a face.
inline const char* RefusalReason(const Triangles& mesh, size_t f) {
  const unsigned* t = &mesh.indices[3 * f];
  if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) return "a face uses one point twice";
  bool same_way = false;
  for (int k = 0; k < 3; ++k) {
    const unsigned a = t[k], b = t[(k + 1) % 3];
    int faces = 0;
    for (size_t g = 0; g < f; ++g)
      for (int j = 0; j < 3; ++j) {
        const unsigned c = mesh.indices[3 * g + j], d = mesh.indices[3 * g + (j + 1) % 3];
        if (c == a && d == b) ++faces, same_way = true;
        if (c == b && d == a) ++faces;
      }
    if (faces >= 2) return "an edge of three or more faces (non-manifold edge)";
  }
  if (same_way) return "two faces disagree in orientation across an edge";
  return "a point where fans of faces meet only at it (non-manifold point)";
}

// Prints the refusal of the triangle `f` and returns the exit code.
inline int Refuse(const char* driver, const Triangles& mesh, size_t f) {
  std::fprintf(stderr, "%s: refused: %s (triangle %zu)\n", driver, RefusalReason(mesh, f), f + 1);
  return 1;
}

// Checks the command line and reads the input; on failure prints why and
// returns the exit code, else 0. `option` is the one optional fourth
// argument the driver takes (nullptr: none).
inline int Start(int argc, char** argv, const char* driver, const char* option, double& ratio, Triangles& mesh) {
  if (argc < 4 || argc > 5 || (argc == 5 && (!option || std::strcmp(argv[4], option) != 0))) {
    std::fprintf(stderr, "usage: %s IN.obj OUT.obj RATIO%s%s%s\n", driver, option ? " [" : "", option ? option : "",
                 option ? "]" : "");
    return 2;
  }
  ratio = std::atof(argv[3]);
  std::string text;
  if (!ReadAll(argv[1], text)) {
    std::fprintf(stderr, "%s: cannot read %s\n", driver, argv[1]);
    return 1;
  }
  if (!Parse(text, mesh)) {
    std::fprintf(stderr, "%s: %s is not a polygon OBJ file\n", driver, argv[1]);
    return 1;
  }
  return 0;
}

// The face count the ratio asks for.
inline size_t TargetFaces(const Triangles& mesh, double ratio) { return size_t(double(mesh.faces()) * ratio); }

// Writes the result's triangles (`indices` into `xyz`, renumbered here) with
// the points they use, numbered in the order of first use, and prints the
// driver's line; returns the exit code.
inline int Finish(const char* driver, const char* path, const std::vector<float>& xyz, std::vector<unsigned>& kept,
                  size_t input_faces) {
  const size_t points = xyz.size() / 3;
  std::vector<unsigned> number(points, 0);
  std::vector<unsigned> order;
  for (unsigned& i : kept) {
    if (number[i] == 0) {
      order.push_back(i);
      number[i] = unsigned(order.size());
    }
    i = number[i];
  }
  std::string out;
  out.reserve(order.size() * 32 + kept.size() * 8);
  for (const unsigned i : order) {
    out += "v ";
    Append(out, xyz[3 * i]);
    out += ' ';
    Append(out, xyz[3 * i + 1]);
    out += ' ';
    Append(out, xyz[3 * i + 2]);
    out += '\n';
  }
  for (size_t f = 0; f < kept.size(); f += 3) {
    out += "f ";
    Append(out, kept[f]);
    out += ' ';
    Append(out, kept[f + 1]);
    out += ' ';
    Append(out, kept[f + 2]);
    out += '\n';
  }
  FILE* f = std::fopen(path, "wb");
  const bool written = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (!f || std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "%s: cannot write %s\n", driver, path);
    return 1;
  }
  std::printf("%zu faces of %zu\n", kept.size() / 3, input_faces);
  return 0;
}

}  // namespace peer_process
