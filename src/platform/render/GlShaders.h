#pragma once

// The GLSL of the renderer's programs, written once for OpenGL 3.3 core and OpenGL ES 3.0:
// ShaderProgram puts the version line in front. The lit and shadow programs take their
// per-copy data as instanced attributes laid out as RenderBatches::Instance.
namespace tumble::shaders {

extern const char* const kLitVertex;
// Needs SHADOW_TAPS (4 or 9) defined in front.
extern const char* const kLitFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kLineVertex;
extern const char* const kColorFragment;
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;

}  // namespace tumble::shaders
