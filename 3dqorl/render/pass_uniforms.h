// What every shaded pass of the OpenGL 3 renderer's layers sets before
// drawing: the frame's matrices, near and far planes, the lights of the
// light manager, the camera and the section plane; and setters that skip
// a uniform the program does not declare (location -1).
#pragma once

#include "3dqorl/render/shader.h"

class C3DPlaneSection;

class C3DRendererOpenGL3;
class C3DView;

namespace gl3pass {

// False, nothing set, without a shader or with a program name below 1.
// The program is left in use.
bool SetupPass(C3DRendererOpenGL3* renderer, const float* projection, const float* view, C3DView* glView,
               C3DShader* shader);
// The rotation of a section plane (a math matrix, m[row][column]): about
// Y by its first angle, then about X by its second, then about Z by its
// third (degrees); angles that small skip. Its normal is the third column.
void SectionRotation(const C3DPlaneSection& section, double m[3][3]);
// Closes a pass: blending off, no program, texture units 0 to 2 disabled.
void ClosePass();

void Set1i(const C3DShader* shader, C3DShader::Uniform u, int v);
void Set1ui(const C3DShader* shader, C3DShader::Uniform u, unsigned int v);
void Set1f(const C3DShader* shader, C3DShader::Uniform u, float v);
void Set2f(const C3DShader* shader, C3DShader::Uniform u, float a, float b);
void Set3f(const C3DShader* shader, C3DShader::Uniform u, float a, float b, float c);
void Set3fv(const C3DShader* shader, C3DShader::Uniform u, const float* v);
void Set4f(const C3DShader* shader, C3DShader::Uniform u, float a, float b, float c, float d);
void SetMatrix4(const C3DShader* shader, C3DShader::Uniform u, const float* m);
void SetMatrix3(const C3DShader* shader, C3DShader::Uniform u, const float* m);

}  // namespace gl3pass
