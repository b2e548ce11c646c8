// The peer's whole process on one OBJ file, the yardstick of
// bench/meshopt_process: read the file, simplify it with meshoptimizer's
// meshopt_simplify to the face count the ratio gives (no error limit, as
// bench_decimation_reduce runs it), keep the points the result uses and write
// an OBJ file.
//
//   meshopt_process_driver IN.obj OUT.obj RATIO [lock]
//
// RATIO is the share of the faces kept (0.5, 0.1, 0.01); "lock" keeps the
// border points where they are (meshopt_SimplifyLockBorder). The reader and
// the writer are plain and fast ones of this file: the whole file read at
// once, `v` and `f` lines only (polygons fanned, `a/b/c` and negative indices
// taken), numbers through std::from_chars and std::to_chars, the output built
// in memory and written with one call. Texture coordinates and normals are
// not carried: meshopt_simplify reduces the positions alone.
#include <meshoptimizer.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool ReadAll(const char* path, std::string& text) {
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

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

// Points as x, y, z floats and triangles as indices from 0.
bool Parse(const std::string& text, std::vector<float>& xyz, std::vector<unsigned>& indices) {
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

void Append(std::string& out, float value) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

void Append(std::string& out, unsigned value) {
  char buffer[16];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "lock") != 0)) {
    std::fprintf(stderr, "usage: meshopt_process_driver IN.obj OUT.obj RATIO [lock]\n");
    return 2;
  }
  const double ratio = std::atof(argv[3]);
  std::string text;
  if (!ReadAll(argv[1], text)) {
    std::fprintf(stderr, "meshopt_process_driver: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<float> xyz;
  std::vector<unsigned> indices;
  if (!Parse(text, xyz, indices)) {
    std::fprintf(stderr, "meshopt_process_driver: %s is not a polygon OBJ file\n", argv[1]);
    return 1;
  }
  std::string().swap(text);

  const size_t points = xyz.size() / 3;
  const size_t target = size_t(double(indices.size() / 3) * ratio) * 3;
  std::vector<unsigned> kept(indices.size());
  const unsigned options = argc == 5 ? unsigned(meshopt_SimplifyLockBorder) : 0u;
  kept.resize(meshopt_simplify(kept.data(), indices.data(), indices.size(), xyz.data(), points,
                               3 * sizeof(float), target, 1e9f, options, nullptr));

  // The points the faces use, numbered in the order of first use.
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
  FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "meshopt_process_driver: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%zu faces of %zu\n", kept.size() / 3, indices.size() / 3);
  return 0;
}
