/*
 * Holds the GLSL source texts of four vertex and fragment pairs: lit surfaces, the shadow map's
 * depth, coloured lines and textured quads. The lit vertex shader places each copy of a mesh and
 * works out where to read the shadow map; the lit fragment shader adds up sun, ambient, fill and
 * rim light, encodes the sum for the screen and only then mixes in the fog colour. A pair is tied
 * together by the names and types of its in and out variables, so both sides have to change
 * together. TEXTURED must be defined as 0 or 1 in front of the lit fragment source, because GLSL
 * ES does not read an undefined macro as 0.
 */
#include "platform/render/GlShaders.h"

namespace tumble::shaders {

// Locations 3..10 are per instance: the model's top rows, the normal matrix, colour
// (linear), specular and grid.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModelRow0;
layout(location = 4) in vec4 aModelRow1;
layout(location = 5) in vec4 aModelRow2;
layout(location = 6) in mat3 aNormalMatrix;
layout(location = 9) in vec4 aColor;
layout(location = 10) in vec2 aSurface;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec3 uToLight;
uniform float uShadowNormalOffset;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
out vec3 vShadowCoord;
flat out vec4 vColor;
flat out vec2 vSurface;
void main() {
  vec4 local = vec4(aPosition, 1.0);
  vWorldPosition = vec3(dot(aModelRow0, local), dot(aModelRow1, local), dot(aModelRow2, local));
  vNormal = aNormalMatrix * aNormal;
  vUv = aUv;
  vColor = aColor;
  vSurface = aSurface;
  // Where the shadow map is read: from a point lifted off the surface, more where the
  // light grazes it, which keeps sloped surfaces free of acne. The map's projection is
  // affine, so the coordinate interpolates exactly between vertices.
  vec3 n = normalize(vNormal);
  vec3 lifted = vWorldPosition + n * uShadowNormalOffset * (2.0 - max(dot(n, uToLight), 0.0));
  vec4 clip = uLightViewProjection * vec4(lifted, 1.0);
  vShadowCoord = clip.xyz / clip.w * 0.5 + 0.5;
  gl_Position = uViewProjection * vec4(vWorldPosition, 1.0);
}
)";

// Written without branches on what differs from pixel to pixel: a software rasteriser
// shades pixels in groups and would take both ways of such a branch anyway.
const char* const kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
in vec3 vShadowCoord;
flat in vec4 vColor;
flat in vec2 vSurface;
#if TEXTURED
uniform sampler2D uAlbedo;
#endif
uniform sampler2DShadow uShadowMap;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
uniform float uShadowTexel;
uniform float uShadowDepthBias;
uniform float uShadowStrength;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;

float ShadowTap(vec2 offset, float depth) {
  return texture(uShadowMap, vec3(vShadowCoord.xy + offset * uShadowTexel, depth));
}

float LightVisibility() {
  if (uShadowStrength <= 0.0) return 1.0;
  float depth = vShadowCoord.z - uShadowDepthBias;
  // Each tap of the compare texture blends 2×2 texels.
#if SHADOW_TAPS == 4
  // Four taps half a texel off the centre weigh the same 3×3 texels as a tent.
  float lit = 0.25 * (ShadowTap(vec2(-0.5, -0.5), depth) + ShadowTap(vec2(0.5, -0.5), depth) +
                      ShadowTap(vec2(-0.5, 0.5), depth) + ShadowTap(vec2(0.5, 0.5), depth));
#else
  float lit = 0.0;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) lit += ShadowTap(vec2(float(x), float(y)), depth);
  }
  lit /= 9.0;
#endif
  // Beyond the map the light shows through, and towards its rim the shadows fade rather
  // than end in a line.
  vec2 fromCentre = abs(vShadowCoord.xy * 2.0 - 1.0);
  float inside = (1.0 - smoothstep(0.85, 1.0, max(fromCentre.x, fromCentre.y))) * (1.0 - step(1.0, vShadowCoord.z));
  return mix(1.0, lit, uShadowStrength * inside);
}

// Lines every `grid` metres over the world's x and z, every fifth one stronger, on
// surfaces that face up: on a wide floor they show how fast and how far one moves. Their
// width is measured in pixels, so they neither alias nor vanish in the distance.
float GridShade(vec3 n, float grid) {
  vec2 cell = vWorldPosition.xz / max(grid, 1e-3);
  vec2 width = fwidth(cell);
  vec2 fromLine = abs(fract(cell - 0.5) - 0.5) / max(width, vec2(1e-4));
  float minor = 1.0 - min(min(fromLine.x, fromLine.y), 1.0);
  vec2 major = abs(fract(cell / 5.0 - 0.5) - 0.5) / max(width / 5.0, vec2(1e-4));
  float majorLine = 1.0 - min(min(major.x, major.y) / 1.5, 1.0);
  // Lines narrower than a pixel fade out instead of shimmering.
  float fade = 1.0 - smoothstep(0.15, 0.6, max(width.x, width.y));
  float drawn = step(0.5, n.y) * step(1e-3, grid);
  return 1.0 - drawn * fade * max(minor * 0.16, majorLine * 0.3);
}

// pow() is a log and an exp on every pixel, which a software rasteriser pays for on the
// CPU; these two give the same picture for a few multiplies and square roots.
float Pow48(float x) {
  float x2 = x * x;
  float x4 = x2 * x2;
  float x8 = x4 * x4;
  float x16 = x8 * x8;
  return x16 * x16 * x16;
}

// Linear light to the screen's gamma of 2.2: x^(1/2.2) as a sum of x^(1/2), x^(1/4),
// x^(1/8) and x, within a tenth of a step of 8-bit colour over [0, 1] and rising past it.
vec3 Encode(vec3 x) {
  vec3 s1 = sqrt(max(x, 0.0));
  vec3 s2 = sqrt(s1);
  vec3 s3 = sqrt(s2);
  return 0.9015977 * s1 + 0.1740239 * s2 - 0.0378649 * s3 - 0.0381185 * x;
}

void main() {
  vec3 n = normalize(vNormal);
  // The colour comes in linear light; a texture is decoded here. Untextured surfaces, most
  // of them, are drawn by a program without the lookup: a software rasteriser would make
  // it, and the decode, for every pixel even behind a uniform's branch.
  vec4 albedo = vColor;
#if TEXTURED
  vec4 texel = texture(uAlbedo, vUv);
  albedo *= vec4(pow(texel.rgb, vec3(2.2)), texel.a);
#endif
  vec3 base = albedo.rgb * GridShade(n, vSurface.y);
  float nDotL = max(dot(n, uToLight), 0.0);
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 toEye = normalize(uCameraPosition - vWorldPosition);
  float highlight = vSurface.x * Pow48(max(dot(n, normalize(uToLight + toEye)), 0.0));
  vec3 direct = uLightColor * (nDotL * LightVisibility());
  // A faint fill from the side away from the sun, and a rim of sky light round edges
  // seen side-on: a body with the sun behind it keeps its shape and colour instead of
  // turning into a dark cut-out. Floors (facing up) get no rim, so distant ground does
  // not wash out.
  vec3 fill = uLightColor * (0.18 * max(dot(n, -uToLight), 0.0));
  float edge = 1.0 - max(dot(n, toEye), 0.0);
  float rim = edge * edge * edge * (1.0 - max(n.y, 0.0));
  vec3 rimLight = (uSkyAmbient + uLightColor * 0.25) * (0.55 * rim);
  vec3 color = Encode(base * (ambient + direct + fill + rimLight) + direct * highlight);
  float fogSpan = uFogRange.y - uFogRange.x;
  float fogT = clamp((distance(uCameraPosition, vWorldPosition) - uFogRange.x) / max(fogSpan, 1e-4), 0.0, 1.0);
  float fog = fogSpan > 0.0 ? fogT * fogT * (3.0 - 2.0 * fogT) : 0.0;
  fragColor = vec4(mix(color, uFogColor, fog), albedo.a);
}
)";

const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModelRow0;
layout(location = 4) in vec4 aModelRow1;
layout(location = 5) in vec4 aModelRow2;
uniform mat4 uViewProjection;
void main() {
  vec4 local = vec4(aPosition, 1.0);
  gl_Position = uViewProjection * vec4(dot(aModelRow0, local), dot(aModelRow1, local), dot(aModelRow2, local), 1.0);
}
)";

// The body is empty because the rasteriser writes the depth by itself, but an ES 3.0 program still
// needs a fragment shader to link. No texture or alpha is looked at, so a mesh casts the shadow of
// its whole geometry even where its material is see-through.
const char* const kShadowFragment = R"(
precision highp float;
void main() {}
)";

// Takes positions that are already in world space, so there is no model matrix and no instance
// data. Location 1 is a four-part colour here and a normal in the lit layout, so the two cannot
// share a vertex array setup. The colour is interpolated, and a line whose ends differ in colour
// shows a gradient.
const char* const kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Writes the interpolated colour as it comes, without light, fog or gamma encoding. Colours are
// therefore given as screen values, not as linear light: 0.5 stays 0.5 here, while the lit
// shader's Encode turns a linear 0.5 into about 0.73. The input is not flat, so it fits the line
// shader's output and not the flat vColor of the lit one.
const char* const kColorFragment = R"(
precision highp float;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// Maps pixels, counted from the top left with y downwards, to clip space, where y points up; that
// is why y is negated. On a 1280 by 720 screen (0, 0) becomes (-1, 1), the top left corner, and
// (640, 180) becomes (0, 0.5). uScreenSize must be in the same units as aPosition and not zero.
// Each quad gets depth 0, so depth cannot tell which of two overlapping quads is in front; the
// order of drawing has to.
const char* const kQuadVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  vec2 ndc = aPosition / uScreenSize * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

// Multiplies texture and vertex colour, alpha included: a white vertex colour shows the texture
// unchanged, and a white texel shows the plain vertex colour. The rgb is not multiplied by the
// alpha here, so a vertex alpha of 0.5 halves only the alpha that blending sees.
const char* const kQuadFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  fragColor = vColor * texture(uTexture, vUv);
}
)";

}  // namespace tumble::shaders
