/*
 * Compiles a vertex and a fragment shader, links them into a GL program and owns that program's
 * id. A failed step reads the driver's log, frees what was made so far and throws. An id of 0
 * marks an object that owns nothing, as after a move.
 */
#include "platform/render/ShaderProgram.h"

#include "platform/render/GlApi.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tumble {

namespace {

// GL's length counts the closing NUL and is 0 when there is no log; the string has at least one
// byte either way.
std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  if (isProgram) glGetProgramInfoLog(object, length, nullptr, log.data());
  else glGetShaderInfoLog(object, length, nullptr, log.data());
  return log;
}

GLuint Compile(const std::string& name, GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  // GL joins the strings in order, so the header with its version line comes first; null lengths
  // mean both end in NUL.
  const char* parts[] = {gl::kShaderHeader, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    // The log has to be read before the shader is deleted.
    const std::string log = InfoLog(shader, false);
    glDeleteShader(shader);
    throw std::runtime_error("ShaderProgram " + name + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                             " shader: " + log);
  }
  return shader;
}

}  // namespace

ShaderProgram::ShaderProgram(const std::string& name, const char* vertexSource, const char* fragmentSource) {
  const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  try {
    fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the finished vertex shader is
    // freed here.
    glDeleteShader(vs);
    throw;
  }
  program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string log = InfoLog(program, true);
    glDeleteProgram(program);
    program = 0;
    throw std::runtime_error("ShaderProgram " + name + " link: " + log);
  }
}

ShaderProgram::~ShaderProgram() {
  if (program != 0) glDeleteProgram(program);
}

// The source is left with 0, so only one object ever deletes the program.
ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept : program(std::exchange(other.program, 0)) {}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
  // Without this check, moving an object onto itself would delete the program it still needs.
  if (this != &other) {
    if (program != 0) glDeleteProgram(program);
    program = std::exchange(other.program, 0);
  }
  return *this;
}

void ShaderProgram::Use() const { glUseProgram(program); }

int ShaderProgram::Location(const char* uniform) const { return glGetUniformLocation(program, uniform); }

}  // namespace tumble
