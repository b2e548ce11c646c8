// C3DShader: one GLSL program of the OpenGL 3 renderer, a vertex and a
// fragment shader read from the "shaders" folder beside the program (or
// given as text), compiled and linked, with the locations of the uniforms
// the layers set. A name a program does not declare keeps location -1,
// which GL ignores, so a program declares any subset of the table.
//
// C3DMatCapsShader also owns a matcap image texture, which geometry drawn
// with it uses in place of the material's diffuse texture.
#pragma once

#include "qorltools/runtime/xstring.h"

class C3DRendererOpenGL3;

class C3DShader {
 public:
  // The uniform table, in member order.
  enum Uniform : int {
    ProjectionMatrix,
    ViewMatrix,
    LightProjectionMatrix,
    LightViewMatrix,
    ModelMatrix,
    NormalMatrix,
    NodeUID32,
    AmbientColor,
    DiffuseColor,
    SpecularColor,
    SpecularFactor,
    HighlightColor,
    UseHighlightColor,
    TransparencyFactor,
    CameraWorldPosition,
    CameraWorldDir,
    LightWorldPosition0,
    LightDiffuseColor0,
    LightWorldDir0,
    LightWorldPosition1,
    LightDiffuseColor1,
    LightWorldDir1,
    WireColor,
    RenderMode,
    Texture0,
    Texture1,
    Texture2,
    RenderFlat,
    HasNormal,
    HasUV,
    HasVC,
    HasTexture,
    HasNMapTexture,
    UseShadow,
    Resolution,
    Near,
    Far,
    sectionPlane,
    sectionThreshold,
    kUniformCount
  };
  static const char* const kUniformNames[kUniformCount];

  // Loads "shaders/" name ".vert" and ".frag" under the application folder.
  explicit C3DShader(const CXTString<wchar_t>& name);
  C3DShader(const char* vertexSource, unsigned int vertexLength, const char* fragmentSource,
            unsigned int fragmentLength);
  // A copy shares the GL objects of the source and does not own them:
  // only one of the two may be deleted with the context current.
  C3DShader(const C3DShader& o) = default;
  C3DShader& operator=(const C3DShader& o) = default;
  virtual ~C3DShader();
  // The texture drawn in place of the material's diffuse texture, -1 for none.
  virtual int GetTextureIDOverwrite() const { return -1; }

  void Init();
  bool loadShader(const CXTString<wchar_t>& name);
  // The file's text, terminated; null when it cannot be read. Freed with free.
  static char* readFile(const wchar_t* path);
  static unsigned int getFileSize(FILE* file);
  bool compileShader(const char* vertexSource, unsigned int vertexLength, const char* fragmentSource,
                     unsigned int fragmentLength);
  bool checkShaderCompilation(unsigned int shaderObject);
  void deleteShader();

  unsigned int GetProgram() const { return m_program; }
  unsigned int GetVertexShader() const { return m_vertex; }
  unsigned int GetFragmentShader() const { return m_fragment; }
  int GetLocation(Uniform u) const { return m_locations[u]; }
  bool IsValid() const { return m_program != kNone; }

  static constexpr unsigned int kNone = 0xFFFFFFFFu;

 protected:
  unsigned int m_vertex;
  unsigned int m_fragment;
  unsigned int m_program;
  int m_locations[kUniformCount];
};

// A texture the renderer loaded from an image: GL id (-1 when none) and size.
struct ExternalGLTextureRecord {
  unsigned int id = 0xFFFFFFFFu;
  int width = 0;
  int height = 0;
};

class C3DMatCapsShader : public C3DShader {
 public:
  C3DMatCapsShader(C3DRendererOpenGL3* renderer, const CXTString<wchar_t>& program, const CXTString<wchar_t>& image);
  C3DMatCapsShader(const C3DMatCapsShader& o) = default;
  C3DMatCapsShader& operator=(const C3DMatCapsShader& o) = default;
  ~C3DMatCapsShader() override;
  int GetTextureIDOverwrite() const override { return int(m_texture.id); }
  const ExternalGLTextureRecord& GetTexture() const { return m_texture; }

 private:
  void LoadTexture(const CXTString<wchar_t>& image);

  ExternalGLTextureRecord m_texture;
  C3DRendererOpenGL3* m_renderer;
};

// The application's "shaders" folder, ending with '/'.
CXTString<wchar_t> GetShaderFolder();
