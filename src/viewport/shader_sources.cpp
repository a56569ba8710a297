/*
 * Holds the GLSL text of five programs as raw string literals and pairs each vertex and fragment
 * source with a name in a ShaderSource; the name becomes the prefix of build's error messages. The
 * mesh pass shades in view space. The color pass draws per-vertex coloured geometry with an
 * optional depth bias and round points. The grid pass takes no vertex attributes and expands six
 * fixed corners by gl_VertexID. The mask pass writes one scalar that the outline pass then samples
 * as a texture to find pixels near a silhouette.
 */
#include "viewport/shader_sources.h"

namespace kivo {

namespace {

// Positions and normals leave in view space, where the fragment stage lights them; uNormalView has
// to carry normals into that same space, which under non-uniform scale takes the inverse transpose
// of the upper 3×3 of uView * uModel.
const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProj;
uniform mat3 uNormalView;
out vec3 vViewPosition;
out vec3 vViewNormal;
out vec2 vUV;
void main() {
    vec4 viewPosition = uView * uModel * vec4(aPosition, 1.0);
    vViewPosition = viewPosition.xyz;
    vViewNormal = uNormalView * aNormal;
    vUV = aUV;
    gl_Position = uProj * viewPosition;
}
)";

// Metallic-roughness shading with GGX, Smith-Schlick visibility and Schlick Fresnel under three
// lights fixed in view space, a hemisphere ambient, Reinhard tone mapping and gamma 2.2.
const char* const kMeshFragment = R"(#version 330 core
in vec3 vViewPosition;
in vec3 vViewNormal;
in vec2 vUV;
uniform vec4 uBaseColor;
uniform bool uHasTexture;
uniform sampler2D uBaseColorTexture;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
uniform float uUvRotation;
uniform float uMetallic;
uniform float uRoughness;
uniform float uAlpha;
uniform bool uOrtho;
out vec4 fragColor;
const float PI = 3.14159265;
// Fixed view-space lights: key, fill and rim (directions normalised once, at compile time).
const vec3 kLightDirections[3] = vec3[3](normalize(vec3(-0.45, 0.65, 0.60)), normalize(vec3(0.70, 0.15, 0.45)),
                                         normalize(vec3(0.10, 0.60, -0.80)));
const float kLightRadiance[3] = float[3](2.6, 0.9, 1.1);

void main() {
    vec3 N = normalize(vViewNormal);
    if (!gl_FrontFacing) N = -N;
    vec3 V = uOrtho ? vec3(0.0, 0.0, 1.0) : normalize(-vViewPosition);
    vec4 base = uBaseColor;
    if (uHasTexture) {
        vec2 uv = vec2(vUV.x, 1.0 - vUV.y) * uUvScale;
        float c = cos(uUvRotation);
        float s = sin(uUvRotation);
        uv = vec2(c * uv.x + s * uv.y, -s * uv.x + c * uv.y) + uUvOffset;
        base *= texture(uBaseColorTexture, uv);
    }
    vec3 albedo = base.rgb;
    float rough = clamp(uRoughness, 0.04, 1.0);
    float metallic = uMetallic;
    // Terms that do not depend on the light, computed once per fragment.
    float NdotV = max(dot(N, V), 0.0001);
    float a = max(rough * rough, 0.02);
    float a2 = a * a;
    float k = (a + 1.0) * (a + 1.0) / 8.0;
    float gV = NdotV / (NdotV * (1.0 - k) + k);
    vec3 F0 = mix(vec3(0.04), albedo, metallic);
    vec3 diffuse = albedo / PI;
    vec3 color = vec3(0.0);
    for (int i = 0; i < 3; ++i) {
        vec3 L = kLightDirections[i];
        vec3 H = normalize(V + L);
        float NdotL = max(dot(N, L), 0.0);
        float NdotH = max(dot(N, H), 0.0);
        float x = 1.0 - max(dot(H, V), 0.0);
        float x2 = x * x;
        vec3 F = F0 + (1.0 - F0) * (x2 * x2 * x);  // Schlick: (1 - HdotV)^5
        float d = NdotH * NdotH * (a2 - 1.0) + 1.0;
        float D = a2 / (PI * d * d);  // GGX; a, the squared roughness, squared again
        float G = gV * (NdotL / (NdotL * (1.0 - k) + k));
        vec3 spec = D * G * F / (4.0 * NdotV * max(NdotL, 0.0001));
        vec3 kd = (1.0 - F) * (1.0 - metallic);
        color += (kd * diffuse + spec) * (kLightRadiance[i] * NdotL);
    }
    float h = N.y * 0.5 + 0.5;
    vec3 ambient = mix(vec3(0.10, 0.10, 0.11), vec3(0.28, 0.29, 0.31), h);
    color += ambient * albedo * (1.0 - 0.7 * metallic) + ambient * 0.25 * metallic * albedo;
    color = color / (color + 1.0);
    color = pow(color, vec3(1.0 / 2.2));
    fragColor = vec4(color, base.a * uAlpha);
}
)";

// Subtracting uDepthBias times w from clip z shifts depth after the perspective divide by exactly
// uDepthBias at any distance: with bias 0.001 and w 5, clip z drops by 0.005 and NDC z by 0.001,
// so overlay lines win the depth test against the surface under them. gl_PointSize only takes
// effect when program point size is enabled in GL.
const char* const kColorVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uMVP;
uniform float uDepthBias;
uniform float uPointSize;
out vec4 vColor;
void main() {
    gl_Position = uMVP * vec4(aPosition, 1.0);
    gl_Position.z -= uDepthBias * gl_Position.w;
    gl_PointSize = uPointSize;
    vColor = aColor;
}
)";

// gl_PointCoord runs 0..1 across a point sprite, so a squared distance above 0.25 from its centre
// lies outside radius 0.5; discarding those corners turns the square into a disc. gl_PointCoord is
// defined only for points, so uRoundPoints belongs with point draws.
const char* const kColorFragment = R"(#version 330 core
in vec4 vColor;
uniform bool uRoundPoints;
out vec4 fragColor;
void main() {
    if (uRoundPoints) {
        vec2 d = gl_PointCoord - vec2(0.5);
        if (dot(d, d) > 0.25) discard;
    }
    fragColor = vColor;
}
)";

// Draw with six vertices and no attributes: the corners form two triangles of a square with half
// size uExtent, centred on uCenter's x and z at height 0, and uCenter.y is not read. For example
// uCenter (3, 7, 5) with uExtent 10 spans x from -7 to 13 and z from -5 to 15.
const char* const kGridVertex = R"(#version 330 core
uniform mat4 uViewProj;
uniform vec3 uCenter;
uniform float uExtent;
out vec3 vWorld;
const vec2 kCorners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                 vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
void main() {
    vec2 corner = kCorners[gl_VertexID];
    vWorld = vec3(uCenter.x + corner.x * uExtent, 0.0, uCenter.z + corner.y * uExtent);
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)";

// Anti-aliased lines from screen-space derivatives: minor lines every uScale, major every ten,
// the two axes in colour, faded with distance and dimmed at grazing angles against moire.
const char* const kGridFragment = R"(#version 330 core
in vec3 vWorld;
uniform vec3 uCameraPos;
uniform float uFadeDistance;
uniform float uScale;
out vec4 fragColor;
float lineIntensity(vec2 c, float width) {
    vec2 g = abs(fract(c - 0.5) - 0.5) / fwidth(c);
    return 1.0 - min(min(g.x, g.y) / width, 1.0);
}
void main() {
    vec2 p = vWorld.xz / uScale;
    float minor = lineIntensity(p, 1.0);
    float major = lineIntensity(p / 10.0, 1.2);
    vec4 color = mix(vec4(0.36, 0.36, 0.36, 0.55 * minor), vec4(0.42, 0.42, 0.42, 0.8), major);
    vec2 e = fwidth(vWorld.xz);
    float xAxis = 1.0 - min(abs(vWorld.z) / (e.y * 1.5), 1.0);
    float zAxis = 1.0 - min(abs(vWorld.x) / (e.x * 1.5), 1.0);
    color = mix(color, vec4(0.86, 0.27, 0.30, 1.0), xAxis);
    color = mix(color, vec4(0.27, 0.49, 0.90, 1.0), zAxis);
    float dist = distance(vWorld, uCameraPos);
    float fade = 1.0 - smoothstep(uFadeDistance * 0.35, uFadeDistance, dist);
    float grazing = clamp(abs(uCameraPos.y - vWorld.y) / max(dist, 0.0001) * 4.0, 0.0, 1.0);
    color.a *= fade * mix(0.35, 1.0, grazing);
    if (color.a < 0.004) discard;
    fragColor = color;
}
)";

// Reads only attribute 0, and uMVP is the whole model-view-projection product, since no other
// matrix is applied.
const char* const kMaskVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uMVP;
void main() {
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)";

// Writes uValue to all four channels; the outline pass reads only red, where 1.0 marks the active
// object and 0.6 another selected one.
const char* const kMaskFragment = R"(#version 330 core
uniform float uValue;
out vec4 fragColor;
void main() {
    fragColor = vec4(uValue);
}
)";

// One triangle covering the screen, UV 0..1 over the visible part.
const char* const kOutlineVertex = R"(#version 330 core
out vec2 vUV;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 1), float(gl_VertexID & 2));
    vUV = p;
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
)";

// Pixels outside every selected silhouette but within uRadius of one; the mask holds 1.0 for
// the active object and 0.6 for the other selected ones.
const char* const kOutlineFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uMask;
uniform vec2 uTexel;
uniform float uRadius;
uniform vec4 uSelectedColor;
uniform vec4 uActiveColor;
out vec4 fragColor;
void main() {
    float centre = texture(uMask, vUV).r;
    float m = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            m = max(m, texture(uMask, vUV + vec2(float(x), float(y)) * uTexel * uRadius).r);
        }
    }
    if (centre > 0.01 || m < 0.01) discard;
    fragColor = m > 0.75 ? uActiveColor : uSelectedColor;
}
)";

}  // namespace

// In the mesh fragment stage back faces flip their normal, an orthographic view uses the fixed
// view vector +Z, and texture coordinates are flipped in V, scaled, rotated by uUvRotation and
// then offset, in that order. Output alpha is the base alpha times uAlpha.
const ShaderSource kMeshShaderSource{"mesh", kMeshVertex, kMeshFragment};
const ShaderSource kColorShaderSource{"color", kColorVertex, kColorFragment};
const ShaderSource kGridShaderSource{"grid", kGridVertex, kGridFragment};
const ShaderSource kMaskShaderSource{"mask", kMaskVertex, kMaskFragment};
// Draw with three vertices: IDs 0, 1 and 2 give p = (0,0), (2,0) and (0,2), a triangle with clip
// corners (-1,-1), (3,-1) and (-1,3) that covers the screen. The fragment samples the mask at nine
// points spaced uRadius texels apart; a pixel is drawn only when its own mask is empty and some
// sample is set, and any sample above 0.75 picks the active colour.
const ShaderSource kOutlineShaderSource{"outline", kOutlineVertex, kOutlineFragment};

}  // namespace kivo
