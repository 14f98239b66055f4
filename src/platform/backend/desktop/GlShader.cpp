/*
 * Turns a pair of GLSL sources into a linked program, trying the binary kept by ProgramCache
 * before compiling. A fresh link is stored under the same key for later builds. The handle is set
 * only on success, so a failed build leaves it 0.
 */
#include "platform/backend/desktop/GlShader.h"

#include <string>

#include "platform/backend/desktop/Gl.h"
#include "platform/backend/desktop/ProgramCache.h"
#include "platform/log.h"

namespace pt::desktop {
namespace {

GLuint Compile(const char* name, GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char info[2048] = {};
  glGetShaderInfoLog(shader, sizeof(info), nullptr, info);
  Log::Error(std::string("GlShader: ") + name + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
             " shader does not compile: " + info);
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GlShader::~GlShader() { Destroy(); }

// The old program goes first, so a failed rebuild does not fall back to it.
bool GlShader::Build(const char* name, const char* vertexSource, const char* fragmentSource) {
  Destroy();
  const bool keep = !ProgramCache::folder().empty();
  const std::string key = keep ? ProgramCache::Key(vertexSource, fragmentSource) : std::string();
  if (const GLuint kept = keep ? ProgramCache::Load(key, name) : 0) {
    program_ = kept;
    return true;
  }
  const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  const GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  // Both stages have compiled by now, so one build logs the errors of both.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Must come before the link, since the hint only affects a later one.
  if (keep) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(program);
  // Still attached, so GL only flags them here and frees them with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetProgramInfoLog(program, sizeof(info), nullptr, info);
    Log::Error(std::string("GlShader: ") + name + " does not link: " + info);
    glDeleteProgram(program);
    return false;
  }
  program_ = program;
  if (keep) ProgramCache::Store(key, name, program);
  return true;
}

void GlShader::Destroy() {
  if (program_) glDeleteProgram(program_);
  // Zeroing the handle makes a repeated call harmless, as when the destructor follows an explicit
  // Destroy().
  program_ = 0;
}

void GlShader::Use() const { glUseProgram(program_); }

int GlShader::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace pt::desktop
