/*
 * Builds GLSL programs from given text or from files in the shaders folder and caches the
 * locations of their uniforms. The constructors and loadShader create the two shader objects,
 * compileShader compiles and links them and fills the location table, and deleteShader serves both
 * the failure paths and the destructor. An id of kNone means "no object", so a program id that
 * differs from it marks a usable shader. The GL functions must be loaded and a context current
 * before a shader is built. The matcap class adds a texture that the renderer loads and unloads
 * for it.
 */
#include "3dqorl/render/shader.h"

#include "platform/gl/gl_functions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "3dqorl/render/renderer_gl3.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/services/app_paths.h"

// Entry k must name enumerator k of Uniform: compileShader stores the location of kUniformNames[k]
// in m_locations[k] and GetLocation indexes with the enumerator. A name inserted in just one of
// the two lists shifts all uniforms after it. The spelling and case are those used in the GLSL
// source.
const char* const C3DShader::kUniformNames[kUniformCount] = {
    "ProjectionMatrix",   "ViewMatrix",          "LightProjectionMatrix", "LightViewMatrix",    "ModelMatrix",
    "NormalMatrix",       "NodeUID32",           "AmbientColor",          "DiffuseColor",       "SpecularColor",
    "SpecularFactor",     "HighlightColor",      "UseHighlightColor",     "TransparencyFactor", "CameraWorldPosition",
    "CameraWorldDir",     "LightWorldPosition0", "LightDiffuseColor0",    "LightWorldDir0",     "LightWorldPosition1",
    "LightDiffuseColor1", "LightWorldDir1",      "WireColor",             "RenderMode",         "Texture0",
    "Texture1",           "Texture2",            "RenderFlat",            "HasNormal",          "HasUV",
    "HasVC",              "HasTexture",          "HasNMapTexture",        "UseShadow",          "Resolution",
    "Near",               "Far",                 "sectionPlane",          "sectionThreshold"};

CXTString<wchar_t> GetShaderFolder() {
  CXTString<wchar_t> folder = GetApplicationPath(true);
  folder += L"shaders/";
  return folder;
}

C3DShader::C3DShader(const CXTString<wchar_t>& name) {
  Init();
  loadShader(name);
}

C3DShader::C3DShader(const char* vertexSource, unsigned int vertexLength, const char* fragmentSource,
                     unsigned int fragmentLength) {
  Init();
  m_vertex = glCreateShader(GL_VERTEX_SHADER);
  m_fragment = glCreateShader(GL_FRAGMENT_SHADER);
  compileShader(vertexSource, vertexLength, fragmentSource, fragmentLength);
}

C3DShader::~C3DShader() { deleteShader(); }

// Forgets the ids without freeing any GL object, so it suits a new shader or the state where the
// GL functions are not loaded.
void C3DShader::Init() {
  m_vertex = m_fragment = m_program = kNone;
  for (int& location : m_locations) location = -1;
}

// Leaves the file positioned at its start, ready for reading. A failed seek, a failed ftell and an
// empty file all give 0.
unsigned int C3DShader::getFileSize(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return 0;
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return size > 0 ? unsigned(size) : 0u;
}

char* C3DShader::readFile(const wchar_t* path) {
  if (path == nullptr) return nullptr;
  FILE* file = std::fopen(std::filesystem::path(path).string().c_str(), "r");
  if (file == nullptr) return nullptr;
  const unsigned int size = getFileSize(file);
  char* text = static_cast<char*>(std::malloc(size_t(size) + 1));
  if (text == nullptr) {
    std::fclose(file);
    return nullptr;
  }
  const size_t read = std::fread(text, 1, size, file);
  // The terminator goes after the characters really read: in text mode Windows turns CR LF into
  // one character, so fread can return less than the file size. An empty file yields an empty
  // string, not null.
  text[read] = '\0';
  std::fclose(file);
  return text;
}

bool C3DShader::loadShader(const CXTString<wchar_t>& name) {
  m_vertex = glCreateShader(GL_VERTEX_SHADER);
  m_fragment = glCreateShader(GL_FRAGMENT_SHADER);
  CXTString<wchar_t> vertexPath = GetShaderFolder(), fragmentPath = GetShaderFolder();
  vertexPath += name;
  vertexPath += L".vert";
  fragmentPath += name;
  fragmentPath += L".frag";
  char* vertex = readFile(vertexPath);
  char* fragment = readFile(fragmentPath);
  bool ok = false;
  if (vertex != nullptr && fragment != nullptr)
    ok = compileShader(vertex, unsigned(std::strlen(vertex)), fragment, unsigned(std::strlen(fragment)));
  else
    deleteShader();
  // GL copied the text in glShaderSource, so the buffers can go now. free accepts null, which
  // covers the case where just one file was read.
  std::free(vertex);
  std::free(fragment);
  return ok;
}

bool C3DShader::checkShaderCompilation(unsigned int shaderObject) {
  GLint status = GL_FALSE;
  glGetShaderiv(shaderObject, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return true;
  GLint length = 0;
  glGetShaderiv(shaderObject, GL_INFO_LOG_LENGTH, &length);
  // The extra zero byte keeps the buffer a valid string when GL reports no log at all.
  std::vector<char> log(size_t(length > 0 ? length : 0) + 1, '\0');
  if (length > 0) glGetShaderInfoLog(shaderObject, length, nullptr, log.data());
  // The debugger output of the original: standard error here.
  std::fputs(log.data(), stderr);
  return false;
}

bool C3DShader::compileShader(const char* vertexSource, unsigned int vertexLength, const char* fragmentSource,
                              unsigned int fragmentLength) {
  // glCreateShader returns 0 on failure, while kNone is the state after Init or deleteShader;
  // neither can be compiled.
  if (m_vertex == kNone || m_fragment == kNone || m_vertex == 0 || m_fragment == 0) {
    deleteShader();
    return false;
  }
  const GLint vertexSize = GLint(vertexLength), fragmentSize = GLint(fragmentLength);
  glShaderSource(m_vertex, 1, &vertexSource, &vertexSize);
  glShaderSource(m_fragment, 1, &fragmentSource, &fragmentSize);
  glCompileShader(m_vertex);
  glCompileShader(m_fragment);
  // The test stops at the first failure, so a broken vertex shader hides the messages of the
  // fragment shader.
  if (!checkShaderCompilation(m_vertex) || !checkShaderCompilation(m_fragment)) {
    deleteShader();
    return false;
  }
  m_program = glCreateProgram();
  glAttachShader(m_program, m_vertex);
  glAttachShader(m_program, m_fragment);
  glLinkProgram(m_program);
  GLint linked = GL_FALSE;
  glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(size_t(length > 0 ? length : 0) + 1, '\0');
    if (length > 0) glGetProgramInfoLog(m_program, length, nullptr, log.data());
    deleteShader();
    return false;
  }
  glUseProgram(m_program);
  for (int k = 0; k < kUniformCount; ++k) m_locations[k] = glGetUniformLocation(m_program, kUniformNames[k]);
  glUseProgram(0);
  return true;
}

void C3DShader::deleteShader() {
  // The GL entry points are null until the extensions are loaded, so a shader destroyed before
  // that has nothing to free.
  if (glUseProgram == nullptr) {
    Init();
    return;
  }
  // GL delays the deletion of a program that is in use, so it is unbound first.
  glUseProgram(0);
  if (m_program != kNone) {
    if (m_fragment != kNone) glDetachShader(m_program, m_fragment);
    if (m_vertex != kNone) glDetachShader(m_program, m_vertex);
    glDeleteProgram(m_program);
  }
  if (m_fragment != kNone) glDeleteShader(m_fragment);
  if (m_vertex != kNone) glDeleteShader(m_vertex);
  m_vertex = m_fragment = m_program = kNone;
}

C3DMatCapsShader::C3DMatCapsShader(C3DRendererOpenGL3* renderer, const CXTString<wchar_t>& program,
                                   const CXTString<wchar_t>& image)
    : C3DShader(program), m_renderer(renderer) {
  LoadTexture(image);
}

C3DMatCapsShader::~C3DMatCapsShader() {
  // Runs before the base destructor, and needs the renderer to be still alive.
  if (m_renderer != nullptr && m_texture.id != 0xFFFFFFFFu) m_renderer->UnLoadExternalGLTexture(m_texture);
}

void C3DMatCapsShader::LoadTexture(const CXTString<wchar_t>& image) {
  if (m_renderer == nullptr || image.GetLength() == 0) return;
  // Stored names may use the Windows separator.
  CXTString<wchar_t> path = image;
  path.Replace(L'\\', L'/');
  if (fileIsPathRelative(path)) {
    // The name is copied first because path is overwritten with the folder: "textures/a.jpg"
    // becomes the shaders folder followed by "textures/a.jpg". An absolute path is used unchanged.
    const CXTString<wchar_t> name = path;
    path = GetShaderFolder();
    path += name;
  }
  m_renderer->LoadExternalGLTexture(m_texture, path, 0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
}
