// Writing the sample scene as a native scene file.
#pragma once

#include <string>

#include "3dqorl/scene/native_scene_io.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xstring.h"

namespace sample {

inline std::string Narrow(const CXTString<wchar_t>& text) {
  XCW2A utf8(text, xEncodingUtf8);
  const char* p = utf8;
  return p != nullptr ? std::string(p) : std::string();
}

// Writes scene to path (UTF-8) as a native scene file (.3dif) through its
// built-in parser; false with the reason in error when it cannot.
inline bool SaveSampleScene(C3DScene& scene, const std::string& path, std::string& error) {
  XCA2W wide(path.c_str(), xEncodingUtf8);
  if (static_cast<const wchar_t*>(wide) == nullptr) {
    error = "the file name is not UTF-8";
    return false;
  }
  const CXTString<wchar_t> file(static_cast<const wchar_t*>(wide));
  C3DIo io(CFileNameSpec(file, C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
  C3DIFIo parser(io);
  CSceneExportOptions options;
  try {
    if (parser.Save(file, &scene, options)) return true;
    error = Narrow(io.GetIoErrorTxt());
  } catch (CXException* e) {
    error = Narrow(e->GetErrorMessage());
    e->Delete();
  }
  if (error.empty()) error = "the file could not be written";
  return false;
}

}  // namespace sample
