// The OpenGL 3.3 core entry points the editor calls, loaded once at start-up through a
// lookup function (SDL_GL_GetProcAddress in the program). Dear ImGui's OpenGL backend has
// its own loader and does not use this table.
#pragma once

#include <GL/glcorearb.h>

namespace kivo {

// Each entry is a pointer type and an entry-point name. This one list produces the extern
// declarations below, the definitions and the loading code in gl_loader.cpp, so adding an entry
// point takes one line here. The list order is the loading order, so a missing entry leaves every
// later slot null. Every line but the last ends with a backslash, and a new final entry needs one
// added to the line before it. Because the pointers live in namespace kivo, calls made inside that
// namespace go through these slots.
#define KIVO_GL_FUNCTIONS(X)                                                                      \
    X(PFNGLGETERRORPROC, glGetError)                                                              \
    X(PFNGLGETSTRINGPROC, glGetString)                                                            \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                        \
    X(PFNGLVIEWPORTPROC, glViewport)                                                              \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                          \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                          \
    X(PFNGLCLEARPROC, glClear)                                                                    \
    X(PFNGLENABLEPROC, glEnable)                                                                  \
    X(PFNGLDISABLEPROC, glDisable)                                                                \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                            \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                            \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                            \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                            \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                            \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                                    \
    X(PFNGLCULLFACEPROC, glCullFace)                                                              \
    X(PFNGLLINEWIDTHPROC, glLineWidth)                                                            \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                        \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                          \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                          \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                          \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                    \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                          \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                          \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                              \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                        \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                                                  \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                          \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                      \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                      \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                      \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                      \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                    \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                        \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                              \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                    \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                    \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                      \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                          \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                        \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                      \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                            \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                          \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                          \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                            \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                            \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                            \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                            \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                            \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                                              \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                              \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                        \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                  \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                        \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                    \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                                  \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                    \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                          \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                          \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                      \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                  \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                              \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                        \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                              \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                        \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample)

// One pointer per entry point, under the entry point's own name, null until loaded.
#define KIVO_GL_DECLARE(type, name) extern type name;
// Calling through a slot before loadGlFunctions has filled it dereferences a null pointer. For
// that reason release in Framebuffer and GpuMesh, and uploadRgbaTexture, test a slot first.
KIVO_GL_FUNCTIONS(KIVO_GL_DECLARE)
#undef KIVO_GL_DECLARE

using GlLookupFunction = void* (*)(const char* name);

// Resolves every entry point in table order. Stops at the first one the lookup cannot find,
// reports its name through `missing` (when given) and returns false; slots filled before it
// keep their addresses.
bool loadGlFunctions(GlLookupFunction lookup, const char** missing);

}  // namespace kivo
