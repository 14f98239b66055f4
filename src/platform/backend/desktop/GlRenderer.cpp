#include "platform/backend/desktop/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/backend/desktop/Gl.h"
#include "platform/backend/desktop/GlMath.h"
#include "platform/log.h"

// Private copy of the decoder: static so it cannot clash with another stb user in the link.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace pt::desktop {
namespace {

// Lighting, rim and fog are worked out per vertex: on two software-rasteriser threads the
// per-pixel version cost a third of the frame, and on meshes this round (and this pastel) the
// interpolated light looks the same. Meshes without a picture (nearly all) are finished per
// vertex; with one, the picture and the highlight ease stay per pixel. Both programs share this
// source; the textured one is built with TEXTURED defined.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec4 uFog;  // start, 1 / (end - start), strength, unused
out vec4 vColor;
#ifdef TEXTURED
out vec4 vUvFogRim;  // the picture's coordinates, the fog's share, the rim's strength
#endif
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // Inverse-transpose without an inverse: for rotation times scale it is M * S^-2.
  vec3 scale2 = vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz), dot(iModel2.xyz, iModel2.xyz));
  vec3 n = normalize(mat3(model) * (aNormal / max(scale2, vec3(1e-8))));
  // Half-Lambert, squared: the shadow side still gets a gentle gradient instead of going flat.
  float wrap = dot(n, uToSun) * 0.5 + 0.5;
  vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uSunColor * (wrap * wrap);
  vec3 toEye = uCameraPos - world.xyz;
  float dist = length(toEye);
  // A faint sky-coloured rim keeps silhouettes soft against the pastel background.
  float edge = 1.0 - clamp(dot(n, toEye / max(dist, 1e-4)), 0.0, 1.0);
  float rim = edge * edge * edge * 0.22;
  float fog = clamp((dist - uFog.x) * uFog.y, 0.0, 1.0) * uFog.z;
#ifdef TEXTURED
  // The colour is one per instance, so its product with the light interpolates as the light does.
  vColor = vec4(iColor.rgb * light, iColor.a);
  vUvFogRim = vec4(aUv, fog, rim);
#else
  vec3 color = iColor.rgb * light + rim * uSkyAmbient;
  // Past full white, ease the highlight instead of clipping, so bright pastels keep their hue.
  color = color / (1.0 + max(max(color.r, max(color.g, color.b)) - 1.0, 0.0) * 0.5);
  vColor = vec4(mix(color, uFogColor, fog), iColor.a);
#endif
  gl_Position = uViewProj * world;
}
)";

const char* kMeshFragment = R"(
in vec4 vColor;
#ifdef TEXTURED
in vec4 vUvFogRim;
uniform vec3 uSkyAmbient;
uniform vec3 uFogColor;
uniform sampler2D uTexture;
#endif
out vec4 outColor;
void main() {
#ifdef TEXTURED
  vec4 lit = texture(uTexture, vUvFogRim.xy) * vColor;
  vec3 color = lit.rgb + vUvFogRim.w * uSkyAmbient;
  color = color / (1.0 + max(max(color.r, max(color.g, color.b)) - 1.0, 0.0) * 0.5);
  outColor = vec4(mix(color, uFogColor, vUvFogRim.z), lit.a);
#else
  outColor = vColor;
#endif
}
)";

// The sky is drawn after the opaque meshes at the far plane, so only the pixels nothing covers
// are shaded; the view ray is linear across the screen, so the vertices can build it.
// The fade's start comes with the corners, not as a uniform or a constant (which the driver would
// fold into the fragment stage): the sky's one input is then a whole vec4, laid out as the plain
// meshes' colour, and the software rasteriser builds one triangle set-up routine for both where it
// would build one per layout, some 5 ms each at the first frame.
const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec3 aCorner;  // xy: a corner of a triangle over the screen; z: where the fade starts
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTanHalf;
out vec4 vDir;  // xyz: the view ray; w: the sine of the elevation where the horizon starts fading
void main() {
  vec2 p = aCorner.xy;
  vDir = vec4(uForward + p.x * uTanHalf.x * uRight + p.y * uTanHalf.y * uUp, aCorner.z);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec4 vDir;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
out vec4 outColor;
void main() {
  float t = smoothstep(vDir.w, 0.22, vDir.y * inversesqrt(dot(vDir.xyz, vDir.xyz)));
  outColor = vec4(mix(uHorizonColor, uSkyColor, t), 1.0);
}
)";

Vector3 Normalize(const Vector3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return len > 1e-8f ? Vector3{v.x / len, v.y / len, v.z / len} : Vector3{0, -1, 0};
}

// The six planes of a view-projection, inward-facing and normalised (Gribb and Hartmann).
class Frustum {
 public:
  explicit Frustum(const Matrix4& viewProj) {
    const float* m = viewProj.m;  // columns
    for (int p = 0; p < 6; ++p) {
      const int row = p / 2;
      const float sign = (p % 2) ? -1.0f : 1.0f;
      float* plane = planes_[p];
      for (int c = 0; c < 4; ++c) plane[c] = m[c * 4 + 3] + sign * m[c * 4 + row];
      const float len = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
      if (len > 1e-12f)
        for (float& v : planes_[p]) v /= len;
    }
  }
  bool Outside(float x, float y, float z, float radius) const {
    for (const float* p : planes_)
      if (p[0] * x + p[1] * y + p[2] * z + p[3] < -radius) return true;
    return false;
  }

 private:
  float planes_[6][4];
};

void FlipRows(uint8_t* pixels, int width, int height, std::vector<uint8_t>& scratch) {
  const size_t row = size_t(width) * 4;
  scratch.resize(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = pixels + size_t(y) * row;
    uint8_t* b = pixels + size_t(height - 1 - y) * row;
    std::memcpy(scratch.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, scratch.data(), row);
  }
}

// The next mip level of an RGBA image: each texel the mean of the 2x2 it covers (an odd last row
// or column is averaged with itself), the sizes halved and kept at least 1.
void HalveImage(const std::vector<uint8_t>& src, int& width, int& height, std::vector<uint8_t>& out) {
  const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
  out.resize(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row0 = src.data() + size_t(std::min(2 * y, height - 1)) * size_t(width) * 4;
    const uint8_t* row1 = src.data() + size_t(std::min(2 * y + 1, height - 1)) * size_t(width) * 4;
    uint8_t* dst = out.data() + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x) {
      const size_t a = size_t(std::min(2 * x, width - 1)) * 4, b = size_t(std::min(2 * x + 1, width - 1)) * 4;
      for (int c = 0; c < 4; ++c)
        dst[size_t(x) * 4 + size_t(c)] = uint8_t((row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c] + 2) / 4);
    }
  }
  width = w;
  height = h;
}

}  // namespace

GlRenderer::~GlRenderer() { Shutdown(); }

bool GlRenderer::Init() {
  Shutdown();
  if (!meshes_.Init()) return false;
  if (!BuildMeshProgram(plain_, "mesh", "") || !BuildMeshProgram(textured_, "textured mesh", "#define TEXTURED\n") ||
      !skyShader_.Build("sky", kSkyVertex, kSkyFragment)) {
    Shutdown();
    return false;
  }
  sky_.right = skyShader_.Uniform("uRight");
  sky_.up = skyShader_.Uniform("uUp");
  sky_.forward = skyShader_.Uniform("uForward");
  sky_.tanHalf = skyShader_.Uniform("uTanHalf");
  sky_.skyColor = skyShader_.Uniform("uSkyColor");
  sky_.horizonColor = skyShader_.Uniform("uHorizonColor");

  glGenBuffers(1, &instanceBuffer_);
  glGenVertexArrays(1, &skyVao_);
  glGenBuffers(1, &skyCorners_);
  glBindVertexArray(skyVao_);
  glBindBuffer(GL_ARRAY_BUFFER, skyCorners_);
  constexpr float kFadeStart = -0.01f;  // the sine of the elevation where the horizon starts fading
  const float corners[] = {-1, -1, kFadeStart, 3, -1, kFadeStart, -1, 3, kFadeStart};
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const uint8_t white[4] = {255, 255, 255, 255};
  white_ = CreateTexture(1, 1, white);
  instances_.reserve(4096);
  items_.reserve(4096);
  drawn_.reserve(4096);
  reordered_.reserve(4096);
  groups_.reserve(256);
  sorted_.reserve(4096);
  return white_.valid();
}

void GlRenderer::Shutdown() {
  DestroyTexture(white_);
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  if (skyCorners_) glDeleteBuffers(1, &skyCorners_);
  instanceBuffer_ = skyVao_ = skyCorners_ = 0;
  instanceBufferBytes_ = 0;
  plain_.shader.Destroy();
  textured_.shader.Destroy();
  skyShader_.Destroy();
  meshes_.Shutdown();
  instances_.clear();
  items_.clear();
}

void GlRenderer::BeginFrame() {
  instances_.clear();
  items_.clear();
}

void GlRenderer::DrawMesh(MeshId mesh, const Matrix4& model, const Color& color, const Texture& texture) {
  if (!meshes_.Find(mesh)) {
    Log::Error("GlRenderer: no mesh with id " + std::to_string(mesh) + "; the instance is skipped");
    return;
  }
  Instance inst;
  std::memcpy(inst.model, model.m, sizeof(inst.model));
  inst.color[0] = color.r;
  inst.color[1] = color.g;
  inst.color[2] = color.b;
  inst.color[3] = color.a;
  // A picture-less mesh draws with the white texture's id so it batches, but the plain program.
  items_.push_back({mesh, texture.valid() ? texture.id : white_.id, 0.0f, color.a < 0.999f,
                    texture.valid() && texture.id != white_.id, 0, static_cast<int>(instances_.size())});
  instances_.push_back(inst);
}

void GlRenderer::Render(int width, int height) {
  if (width <= 0 || height <= 0) return;
  RenderScene(0, width, height);
}

void GlRenderer::Flush() { glFlush(); }

void GlRenderer::ClearWindow() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glFlush();
}

void GlRenderer::Render(const RenderTarget& target) {
  if (!target.valid()) {
    Log::Error("GlRenderer: render into a target that was never created");
    return;
  }
  RenderScene(target.framebuffer, target.color.width, target.color.height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawSky(const Matrix4& view, float aspect) {
  // The camera's axes are the rows of the view matrix (third row flipped back to +Z forward).
  const Vector3 right{view.m[0], view.m[4], view.m[8]};
  const Vector3 up{view.m[1], view.m[5], view.m[9]};
  const Vector3 forward{-view.m[2], -view.m[6], -view.m[10]};
  const float tanY = std::tan(camera_.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
  skyShader_.Use();
  glUniform3f(sky_.right, right.x, right.y, right.z);
  glUniform3f(sky_.up, up.x, up.y, up.z);
  glUniform3f(sky_.forward, forward.x, forward.y, forward.z);
  glUniform2f(sky_.tanHalf, tanY * aspect, tanY);
  glUniform3f(sky_.skyColor, lighting_.skyColor.r, lighting_.skyColor.g, lighting_.skyColor.b);
  glUniform3f(sky_.horizonColor, lighting_.horizonColor.r, lighting_.horizonColor.g, lighting_.horizonColor.b);
  // At the far plane behind everything opaque already drawn: the depth test skips covered pixels.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

void GlRenderer::RenderScene(uint32_t framebuffer, int width, int height) {
  if (!plain_.shader.valid() || !textured_.shader.valid()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  const Lighting& l = lighting_;
  glClearColor(l.horizonColor.r, l.horizonColor.g, l.horizonColor.b, 1.0f);
  // Every pixel ends up the sky's or an opaque mesh's (the sky is drawn behind whatever the depth
  // test kept), so the colour is not cleared: a software rasteriser fills the whole target for
  // it, some 3 % of a town frame. The stencil, which nothing uses, is cleared with the depth:
  // depth alone must keep the stencil bits of every word, a read and a write each (4 % more).
  glClear(skyShader_.valid() ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                             : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  const float aspect = camera_.aspect > 0 ? camera_.aspect : float(width) / float(height);
  const float nearPlane = std::max(camera_.nearPlane, 1e-4f);
  const float farPlane = std::max(camera_.farPlane, nearPlane * 1.001f);
  const Matrix4 view = glmath::View(camera_.position, camera_.rotation);
  const Matrix4 viewProj =
      glmath::Multiply(glmath::Perspective(camera_.fieldOfView, aspect, nearPlane, farPlane), view);
  if (items_.empty()) {
    DrawSky(view, aspect);
    return;
  }

  // What lies wholly outside the view is not sent: on a software rasteriser every vertex costs
  // the drawing thread, and the town behind the camera is most of it.
  // Round meshes that cover few pixels take a coarser cut of the same shape.
  Frustum frustum(viewProj);
  const Vector3 eye = camera_.position;
  const float focalPixels = 0.5f * float(height) / std::tan(camera_.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
  drawn_.clear();
  for (const DrawItem& item : items_) {
    const float* m = instances_[size_t(item.instance)].model;
    const float scale2 = std::max({m[0] * m[0] + m[1] * m[1] + m[2] * m[2], m[4] * m[4] + m[5] * m[5] + m[6] * m[6],
                                   m[8] * m[8] + m[9] * m[9] + m[10] * m[10]});
    const float radius = meshes_.Find(item.mesh)->boundRadius * std::sqrt(scale2);
    if (frustum.Outside(m[12], m[13], m[14], radius)) continue;
    DrawItem& d = drawn_.emplace_back(item);
    const float dx = m[12] - eye.x, dy = m[13] - eye.y, dz = m[14] - eye.z;
    const float dist2 = dx * dx + dy * dy + dz * dz;
    const float dist = std::sqrt(dist2);
    d.detail = dist > radius ? uint8_t(MeshLibrary::DetailFor(radius * focalPixels / dist)) : 0;
    // Blended items by their centre's distance; opaque ones by their far side, so the ground and
    // the big walls, which everything stands on or in front of, come after what hides them.
    d.depth = item.transparent ? dist2 : dist + radius;
  }

  // Opaque first, grouped by mesh, cut and texture so each group is one instanced draw; the sky;
  // then the blended ones, far to near.
  std::sort(drawn_.begin(), drawn_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.transparent != b.transparent) return b.transparent;
    if (a.transparent) return a.depth > b.depth;
    if (a.textured != b.textured) return b.textured;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.detail != b.detail) return a.detail < b.detail;
    if (a.texture != b.texture) return a.texture < b.texture;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.instance < b.instance;
  });
  size_t opaqueEnd = 0;
  while (opaqueEnd < drawn_.size() && !drawn_[opaqueEnd].transparent) ++opaqueEnd;
  OrderGroupsNearFirst(opaqueEnd);
  sorted_.clear();
  size_t firstTransparent = drawn_.size();
  for (size_t i = 0; i < drawn_.size(); ++i) {
    if (drawn_[i].transparent && firstTransparent == drawn_.size()) firstTransparent = i;
    sorted_.push_back(instances_[size_t(drawn_[i].instance)]);
  }

  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const size_t bytes = sorted_.size() * sizeof(Instance);
  if (bytes > instanceBufferBytes_) {
    instanceBufferBytes_ = std::max(bytes, instanceBufferBytes_ * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceBufferBytes_), nullptr, GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceBufferBytes_), nullptr, GL_STREAM_DRAW);  // orphan
  }
  if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), sorted_.data());

  SetMeshUniforms(plain_, viewProj);
  SetMeshUniforms(textured_, viewProj);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // see MeshLibrary.h: the left-handed world's front faces wind clockwise
  glDisable(GL_BLEND);
  DrawBatches(0, firstTransparent);
  DrawSky(view, aspect);
  if (firstTransparent < drawn_.size()) {
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawBatches(firstTransparent, drawn_.size());
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

bool GlRenderer::BuildMeshProgram(MeshProgram& p, const char* name, const char* defines) {
  const std::string head = std::string("#version 330 core\n") + defines;
  if (!p.shader.Build(name, (head + kMeshVertex).c_str(), (head + kMeshFragment).c_str())) return false;
  p.viewProj = p.shader.Uniform("uViewProj");
  p.cameraPos = p.shader.Uniform("uCameraPos");
  p.sunDir = p.shader.Uniform("uToSun");
  p.sunColor = p.shader.Uniform("uSunColor");
  p.skyAmbient = p.shader.Uniform("uSkyAmbient");
  p.groundAmbient = p.shader.Uniform("uGroundAmbient");
  p.fogColor = p.shader.Uniform("uFogColor");
  p.fogParams = p.shader.Uniform("uFog");
  p.texture = p.shader.Uniform("uTexture");
  return true;
}

void GlRenderer::SetMeshUniforms(const MeshProgram& p, const Matrix4& viewProj) {
  const Lighting& l = lighting_;
  const Vector3 eye = camera_.position;
  p.shader.Use();
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.m);
  glUniform3f(p.cameraPos, eye.x, eye.y, eye.z);
  const Vector3 toSun = Normalize(-l.sunDirection);
  glUniform3f(p.sunDir, toSun.x, toSun.y, toSun.z);
  glUniform3f(p.sunColor, l.sunColor.r * l.sunIntensity, l.sunColor.g * l.sunIntensity, l.sunColor.b * l.sunIntensity);
  glUniform3f(p.skyAmbient, l.skyAmbient.r * l.ambientIntensity, l.skyAmbient.g * l.ambientIntensity,
              l.skyAmbient.b * l.ambientIntensity);
  glUniform3f(p.groundAmbient, l.groundAmbient.r * l.ambientIntensity, l.groundAmbient.g * l.ambientIntensity,
              l.groundAmbient.b * l.ambientIntensity);
  glUniform3f(p.fogColor, l.horizonColor.r, l.horizonColor.g, l.horizonColor.b);
  const float fogRange = std::max(l.fogEnd - l.fogStart, 1e-3f);
  glUniform4f(p.fogParams, l.fogStart, 1.0f / fogRange, l.fog ? l.fogMax : 0.0f, 0.0f);
  if (p.texture >= 0) glUniform1i(p.texture, 0);
}

// The opaque groups (drawn_[0, end), each a run of one mesh, cut and texture nearest first) are
// put in the order of their nearest member: a software rasteriser skips the shading and writing
// of every pixel the depth test already rejects, so what is drawn first should hide the most.
void GlRenderer::OrderGroupsNearFirst(size_t end) {
  groups_.clear();
  for (size_t i = 0; i < end;) {
    size_t j = i + 1;
    while (j < end && SameBatch(drawn_[i], drawn_[j])) ++j;
    groups_.push_back({i, j, drawn_[i].depth});
    i = j;
  }
  if (groups_.size() < 2) return;
  // Not stable_sort: that takes a buffer from the heap every frame.
  std::sort(groups_.begin(), groups_.end(), [](const Group& a, const Group& b) {
    return a.nearest != b.nearest ? a.nearest < b.nearest : a.begin < b.begin;
  });
  reordered_.clear();
  for (const Group& g : groups_)
    reordered_.insert(reordered_.end(), drawn_.begin() + ptrdiff_t(g.begin), drawn_.begin() + ptrdiff_t(g.end));
  std::copy(reordered_.begin(), reordered_.end(), drawn_.begin());
}

void GlRenderer::DrawBatches(size_t begin, size_t end) {
  const GlShader* current = nullptr;
  size_t i = begin;
  while (i < end) {
    const GlShader* wanted = drawn_[i].textured ? &textured_.shader : &plain_.shader;
    if (wanted != current) {
      wanted->Use();
      current = wanted;
    }
    size_t j = i + 1;
    while (j < end && SameBatch(drawn_[i], drawn_[j])) ++j;
    const GpuMesh* mesh = meshes_.Find(drawn_[i].mesh, drawn_[i].detail);
    glBindVertexArray(mesh->vao);
    glBindTexture(GL_TEXTURE_2D, drawn_[i].texture);
    // GL 3.3 has no base-instance draw, so the instance attributes are re-pointed per batch.
    const size_t base = i * sizeof(Instance);
    for (uint32_t c = 0; c < 4; ++c) {
      glVertexAttribPointer(kAttribModel0 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
    }
    glVertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(j - i));
    i = j;
  }
}

bool GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0) {
    Log::Error("GlRenderer: cannot read a " + std::to_string(width) + "x" + std::to_string(height) + " frame");
    return false;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  rgba.resize(size_t(width) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  FlipRows(rgba.data(), width, height, rowScratch_);
  return glGetError() == GL_NO_ERROR;
}

bool GlRenderer::ReadPixels(const RenderTarget& target, std::vector<uint8_t>& rgba) {
  if (!target.valid()) {
    Log::Error("GlRenderer: cannot read a render target that was never created");
    return false;
  }
  const int w = target.color.width, h = target.color.height;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  rgba.resize(size_t(w) * size_t(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  FlipRows(rgba.data(), w, h, rowScratch_);
  return glGetError() == GL_NO_ERROR;
}

bool GlRenderer::CreateRenderTarget(int width, int height, RenderTarget& target) {
  DestroyRenderTarget(target);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
    Log::Error("GlRenderer: a render target of " + std::to_string(width) + "x" + std::to_string(height) +
               " is out of range (1.." + std::to_string(maxSize) + ")");
    return false;
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  target.color = {tex, width, height};
  glGenRenderbuffers(1, &target.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glGenFramebuffers(1, &target.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, target.depth);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("GlRenderer: the driver rejects a " + std::to_string(width) + "x" + std::to_string(height) +
               " render target (status " + std::to_string(status) + ")");
    DestroyRenderTarget(target);
    return false;
  }
  return true;
}

void GlRenderer::DestroyRenderTarget(RenderTarget& target) {
  if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
  if (target.depth) glDeleteRenderbuffers(1, &target.depth);
  DestroyTexture(target.color);
  target = RenderTarget{};
}

Texture GlRenderer::CreateTexture(int width, int height, const uint8_t* rgba) {
  if (width <= 0 || height <= 0 || !rgba) {
    Log::Error("GlRenderer: a texture needs pixels and a size (got " + std::to_string(width) + "x" +
               std::to_string(height) + ")");
    return {};
  }
  // Files are top-down; GL and mesh UVs are bottom-up. Flip a copy so callers' data stays put.
  std::vector<uint8_t> flipped(rgba, rgba + size_t(width) * size_t(height) * 4);
  FlipRows(flipped.data(), width, height, rowScratch_);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  // The smaller levels are averaged here, not by glGenerateMipmap: under llvmpipe its first call
  // builds the driver's blit shaders (80 ms and 12 MiB of its code, in the frame that shows the
  // first photo frame), and every later call still costs more than this loop.
  std::vector<uint8_t> half;
  int w = width, h = height;
  for (int level = 1; w > 1 || h > 1; ++level) {
    HalveImage(flipped, w, h, half);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, half.data());
    flipped.swap(half);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return {tex, width, height};
}

Texture GlRenderer::LoadTextureFromMemory(const uint8_t* bytes, size_t size, const std::string& name) {
  if (!bytes || size == 0 || size > size_t(INT32_MAX)) {
    Log::Error("GlRenderer: picture '" + name + "' is empty");
    return {};
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
  if (!pixels) {
    Log::Error("GlRenderer: picture '" + name + "' does not decode as PNG or JPEG: " + stbi_failure_reason());
    return {};
  }
  Texture t = CreateTexture(w, h, pixels);
  stbi_image_free(pixels);
  return t;
}

Texture GlRenderer::LoadTexture(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    Log::Error("GlRenderer: cannot load picture '" + path + "': " + stbi_failure_reason());
    return {};
  }
  Texture t = CreateTexture(w, h, pixels);
  stbi_image_free(pixels);
  return t;
}

bool GlRenderer::DecodeFile(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height) {
  int channels = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (!pixels) return false;
  rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
  stbi_image_free(pixels);
  return true;
}

void GlRenderer::DestroyTexture(Texture& texture) {
  if (texture.id) glDeleteTextures(1, &texture.id);
  texture = Texture{};
}

}  // namespace pt::desktop
