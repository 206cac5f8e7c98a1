#pragma once

#include <string>

namespace tumble {

// A linked GL program. Sources start after the #version line, which is added here so
// the same bodies can later be compiled as GLSL ES 3.00.
class ShaderProgram {
 public:
  ShaderProgram() = default;
  // Throws std::runtime_error with the driver's log when compiling or linking fails.
  ShaderProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);
  ~ShaderProgram();
  ShaderProgram(ShaderProgram&& other) noexcept;
  ShaderProgram& operator=(ShaderProgram&& other) noexcept;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  unsigned int Id() const { return program; }
  void Use() const;
  // -1 for uniforms the compiler dropped, which GL then ignores.
  int Location(const char* uniform) const;

 private:
  unsigned int program = 0;
};

}  // namespace tumble
