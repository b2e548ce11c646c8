// A test suite's private CUPS server with its printers, and the output of
// the poppler tools that read the jobs it leaves.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/gdi.h"
#include "tests/support/print_server.h"

// The suite's server, started once with the printers of Printers() (name,
// two-sided, default); every test skips when it could not start.
template <class Printers>
class PrintServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new testsupport::PrintServer();
    if (!server->open()) return;
    for (const auto& [name, duplex, isDefault] : Printers::List()) server->AddPrinter(name, duplex, isDefault);
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (!server->open()) GTEST_SKIP() << "cupsd is not available";
    setenv("CUPS_SERVER", server->socket().c_str(), 1);
  }
  static inline testsupport::PrintServer* server = nullptr;
};

struct PrinterEntry {
  std::string name;
  bool duplex;
  bool isDefault;
};

// What a command writes to its standard output, binary bytes included.
inline std::string RunText(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The first page of a PDF rasterised at 254 dots per inch (ten pixels a
// millimetre) by pdftoppm, in RGB; empty when it could not be read.
struct PageRaster {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // The pixel at a point in millimetres from the paper's corner.
  COLORREF At(float xMm, float yMm) const {
    const int x = int(xMm * 10), y = int(yMm * 10);
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
};

inline PageRaster RasteriseFirstPage(const std::string& pdf) {
  PageRaster page;
  std::istringstream in(RunText("pdftoppm -r 254 -f 1 -l 1 '" + pdf + "'"));
  std::string magic;
  int max = 0;
  in >> magic >> page.width >> page.height >> max;
  in.get();
  if (magic != "P6" || page.width <= 0 || page.height <= 0 || page.width > 20000 || page.height > 20000) {
    return PageRaster();
  }
  page.rgb.resize(size_t(page.width) * size_t(page.height) * 3);
  if (!in.read(reinterpret_cast<char*>(page.rgb.data()), std::streamsize(page.rgb.size()))) return PageRaster();
  return page;
}
