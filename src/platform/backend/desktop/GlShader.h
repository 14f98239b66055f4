#pragma once
// A linked GLSL program, from the binary ProgramCache kept of it when there is one. Build
// failures are logged with the program's name and the driver's message, and leave the shader
// invalid rather than half-made.
#include <cstdint>

namespace pt::desktop {

class GlShader {
 public:
  GlShader() = default;
  ~GlShader();
  GlShader(const GlShader&) = delete;
  GlShader& operator=(const GlShader&) = delete;

  bool Build(const char* name, const char* vertexSource, const char* fragmentSource);
  void Destroy();
  bool valid() const { return program_ != 0; }
  uint32_t program() const { return program_; }
  void Use() const;
  int Uniform(const char* name) const;  // -1 when the driver optimised it away

 private:
  uint32_t program_ = 0;
};

}  // namespace pt::desktop
