#include "platform/backend/desktop/MeshLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "platform/backend/desktop/Gl.h"
#include "platform/log.h"

namespace pt::desktop {
namespace {

constexpr float kPi = 3.14159265358979f;
// How finely round meshes are cut. The first is low enough for the low-poly look and a
// software rasteriser, round enough for faces and pets up close; the coarser ones are for what
// covers few pixels, where the finer cut cannot be seen and its vertices cost the most.
struct Detail {
  int segments, sphereRings, capRings, torusTube, bellRings;
};
constexpr Detail kDetails[MeshLibrary::kDetailLevels] = {{24, 14, 6, 16, 8}, {12, 8, 3, 12, 5}, {8, 6, 2, 8, 4}};
constexpr int kMaxRings = 16;

Vector3 Add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Mul(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Normalize(Vector3 v) {
  const float len = std::sqrt(Dot(v, v));
  return len > 1e-8f ? Mul(v, 1.0f / len) : v;
}

uint32_t AddVertex(MeshData& d, Vector3 p, Vector3 n, float u, float v) {
  d.vertices.push_back({p, n, u, v});
  return static_cast<uint32_t>(d.vertices.size() - 1);
}

void AddTriangle(MeshData& d, uint32_t a, uint32_t b, uint32_t c) {
  d.indices.push_back(a);
  d.indices.push_back(b);
  d.indices.push_back(c);
}

// Generators only say which three vertices make a triangle; this pass makes every one wind the
// same way relative to its normals, so no generator can get culled by a sign slip.
void FixWinding(MeshData& d) {
  for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
    const MeshVertex& a = d.vertices[d.indices[i]];
    const MeshVertex& b = d.vertices[d.indices[i + 1]];
    const MeshVertex& c = d.vertices[d.indices[i + 2]];
    const Vector3 face = Cross(Sub(b.position, a.position), Sub(c.position, a.position));
    if (Dot(face, Add(Add(a.normal, b.normal), c.normal)) < 0) std::swap(d.indices[i + 1], d.indices[i + 2]);
  }
}

// A (columns+1) x (rows+1) grid of vertices on a flat face, two triangles per cell.
void AddGrid(MeshData& d, Vector3 center, Vector3 uAxis, Vector3 vAxis, Vector3 normal, int columns, int rows) {
  const uint32_t base = static_cast<uint32_t>(d.vertices.size());
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      const float u = float(c) / float(columns), v = float(r) / float(rows);
      const Vector3 p = Add(center, Add(Mul(uAxis, u - 0.5f), Mul(vAxis, v - 0.5f)));
      AddVertex(d, p, normal, u, v);
    }
  }
  const uint32_t stride = static_cast<uint32_t>(columns + 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const uint32_t i = base + uint32_t(r) * stride + uint32_t(c);
      AddTriangle(d, i, i + 1, i + stride);
      AddTriangle(d, i + 1, i + stride + 1, i + stride);
    }
  }
}

// Rings of a surface of revolution about Y, joined into a band: ring k is (radius, y, normal in
// the XY half-plane), v runs down the list.
struct Ring {
  float radius, y, normalR, normalY, v;
};

void AddLathe(MeshData& d, const Ring* rings, int ringCount, int kSegments) {
  const uint32_t base = static_cast<uint32_t>(d.vertices.size());
  for (int k = 0; k < ringCount; ++k) {
    const Ring& ring = rings[k];
    for (int s = 0; s <= kSegments; ++s) {
      const float phi = 2 * kPi * float(s) / float(kSegments);
      const float cx = std::cos(phi), cz = std::sin(phi);
      const Vector3 p{ring.radius * cx, ring.y, ring.radius * cz};
      const Vector3 n = Normalize({ring.normalR * cx, ring.normalY, ring.normalR * cz});
      AddVertex(d, p, n, float(s) / float(kSegments), ring.v);
    }
  }
  const uint32_t stride = kSegments + 1;
  for (int k = 0; k + 1 < ringCount; ++k) {
    for (int s = 0; s < kSegments; ++s) {
      const uint32_t i = base + uint32_t(k) * stride + uint32_t(s);
      AddTriangle(d, i, i + stride, i + 1);
      AddTriangle(d, i + 1, i + stride, i + stride + 1);
    }
  }
}

void AddDisc(MeshData& d, float y, float radius, float normalY, int kSegments) {
  const uint32_t center = AddVertex(d, {0, y, 0}, {0, normalY, 0}, 0.5f, 0.5f);
  for (int s = 0; s <= kSegments; ++s) {
    const float phi = 2 * kPi * float(s) / float(kSegments);
    const float cx = std::cos(phi), cz = std::sin(phi);
    AddVertex(d, {radius * cx, y, radius * cz}, {0, normalY, 0}, 0.5f + 0.5f * cx, 0.5f + 0.5f * cz);
  }
  for (int s = 0; s < kSegments; ++s) AddTriangle(d, center, center + 1 + uint32_t(s), center + 2 + uint32_t(s));
}

MeshData BuildBox() {
  MeshData d;
  const Vector3 up{0, 1, 0}, forward{0, 0, 1};
  const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
  for (const Vector3& n : normals) {
    // u is the right hand of someone facing the face; v is up (or forward for top and bottom).
    const Vector3 v = std::fabs(n.y) > 0.5f ? Mul(forward, n.y) : up;
    const Vector3 u = Cross(n, v);
    AddGrid(d, Mul(n, 0.5f), u, v, n, 1, 1);
  }
  return d;
}

MeshData BuildSphere(const Detail& q) {
  MeshData d;
  const int kSphereRings = q.sphereRings;
  Ring rings[kMaxRings + 1];
  for (int k = 0; k <= kSphereRings; ++k) {
    const float theta = kPi * float(k) / float(kSphereRings);
    rings[k] = {0.5f * std::sin(theta), 0.5f * std::cos(theta), std::sin(theta), std::cos(theta),
                1.0f - float(k) / float(kSphereRings)};
  }
  AddLathe(d, rings, kSphereRings + 1, q.segments);
  return d;
}

MeshData BuildCapsule(const Detail& q) {
  MeshData d;
  const int kCapRings = q.capRings;
  Ring rings[2 * (kMaxRings + 1)];
  int n = 0;
  for (int half = 0; half < 2; ++half) {
    const float centerY = half == 0 ? 0.5f : -0.5f;
    for (int k = 0; k <= kCapRings; ++k) {
      const float theta = 0.5f * kPi * (float(half) + float(k) / float(kCapRings));
      const float y = centerY + 0.5f * std::cos(theta);
      rings[n++] = {0.5f * std::sin(theta), y, std::sin(theta), std::cos(theta), (y + 1.0f) * 0.5f};
    }
  }
  AddLathe(d, rings, n, q.segments);
  return d;
}

MeshData BuildCylinder(const Detail& q) {
  MeshData d;
  const Ring side[2] = {{0.5f, 1.0f, 1, 0, 1}, {0.5f, -1.0f, 1, 0, 0}};
  AddLathe(d, side, 2, q.segments);
  AddDisc(d, 1.0f, 0.5f, 1, q.segments);
  AddDisc(d, -1.0f, 0.5f, -1, q.segments);
  return d;
}

MeshData BuildCone(const Detail& q) {
  MeshData d;
  // Side normals lean up by the slope (radius 0.5 over height 1); the tip ring has zero radius
  // so each segment keeps its own normal there instead of a pinched average.
  const Ring side[2] = {{0.0f, 0.5f, 1, 0.5f, 1}, {0.5f, -0.5f, 1, 0.5f, 0}};
  AddLathe(d, side, 2, q.segments);
  AddDisc(d, -0.5f, 0.5f, -1, q.segments);
  return d;
}

MeshData BuildPlane() {
  MeshData d;
  AddGrid(d, {0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {0, 1, 0}, 10, 10);
  return d;
}

MeshData BuildQuad() {
  MeshData d;
  AddGrid(d, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1, 1);
  return d;
}


// Clothes and trims. A dome is a half sphere of diameter 1 standing on its flat side at y = 0
// (caps, beanies, a crown's cushion).
MeshData BuildDome(const Detail& q) {
  MeshData d;
  const int kRings = q.sphereRings / 2;
  Ring rings[kMaxRings + 1];
  for (int k = 0; k <= kRings; ++k) {
    const float theta = 0.5f * kPi * float(k) / float(kRings);
    rings[k] = {0.5f * std::sin(theta), 0.5f * std::cos(theta), std::sin(theta), std::cos(theta),
                1.0f - float(k) / float(kRings)};
  }
  AddLathe(d, rings, kRings + 1, q.segments);
  AddDisc(d, 0.0f, 0.5f, -1, q.segments);
  return d;
}

// A ring 1 across and 0.2 thick lying on XZ: hat bands, brims' rims, collars, bracelets.
MeshData BuildTorus(const Detail& q) {
  MeshData d;
  const int kTube = q.torusTube;
  Ring rings[kMaxRings + 1];
  for (int k = 0; k <= kTube; ++k) {
    const float theta = 2 * kPi * float(k) / float(kTube);
    rings[k] = {0.4f + 0.1f * std::cos(theta), 0.1f * std::sin(theta), std::cos(theta), std::sin(theta),
                float(k) / float(kTube)};
  }
  AddLathe(d, rings, kTube + 1, q.segments);
  return d;
}

// A skirt that flares out softly: 0.44 across at the top (y = 0.5), 1 across at the hem
// (y = -0.5), closed at both ends.
MeshData BuildBell(const Detail& q) {
  MeshData d;
  const int kRings = q.bellRings;
  Ring rings[kMaxRings + 1];
  for (int k = 0; k <= kRings; ++k) {
    const float t = float(k) / float(kRings);
    const float slope = 0.28f * 1.6f * std::pow(t, 0.6f);  // d(radius) / d(depth)
    rings[k] = {0.22f + 0.28f * std::pow(t, 1.6f), 0.5f - t, 1, slope, 1.0f - t};
  }
  AddLathe(d, rings, kRings + 1, q.segments);
  AddDisc(d, 0.5f, 0.22f, 1, q.segments);
  AddDisc(d, -0.5f, 0.5f, -1, q.segments);
  return d;
}

// A five-pointed star 1 across, 0.2 thick, facing +Z: badges, wands, hair clips.
MeshData BuildStar() {
  MeshData d;
  constexpr int kPoints = 10;
  Vector3 outline[kPoints];
  for (int i = 0; i < kPoints; ++i) {
    const float a = 0.5f * kPi + 2 * kPi * float(i) / float(kPoints);
    const float r = i % 2 == 0 ? 0.5f : 0.21f;
    outline[i] = {r * std::cos(a), r * std::sin(a), 0};
  }
  for (float side : {1.0f, -1.0f}) {
    const uint32_t center = AddVertex(d, {0, 0, 0.1f * side}, {0, 0, side}, 0.5f, 0.5f);
    for (int i = 0; i < kPoints; ++i)
      AddVertex(d, {outline[i].x, outline[i].y, 0.1f * side}, {0, 0, side}, 0.5f + outline[i].x, 0.5f + outline[i].y);
    for (int i = 0; i < kPoints; ++i)
      AddTriangle(d, center, center + 1 + uint32_t(i), center + 1 + uint32_t((i + 1) % kPoints));
  }
  for (int i = 0; i < kPoints; ++i) {
    const Vector3 a = outline[i], b = outline[(i + 1) % kPoints];
    const Vector3 n = Normalize({b.y - a.y, a.x - b.x, 0});
    const uint32_t v0 = AddVertex(d, {a.x, a.y, 0.1f}, n, 0, 1);
    const uint32_t v1 = AddVertex(d, {b.x, b.y, 0.1f}, n, 1, 1);
    const uint32_t v2 = AddVertex(d, {b.x, b.y, -0.1f}, n, 1, 0);
    const uint32_t v3 = AddVertex(d, {a.x, a.y, -0.1f}, n, 0, 0);
    AddTriangle(d, v0, v1, v2);
    AddTriangle(d, v0, v2, v3);
  }
  return d;
}

}  // namespace

bool MeshLibrary::IsRound(PrimitiveMesh kind) {
  switch (kind) {
    case PrimitiveMesh::Sphere:
    case PrimitiveMesh::Capsule:
    case PrimitiveMesh::Cylinder:
    case PrimitiveMesh::Cone:
    case PrimitiveMesh::Dome:
    case PrimitiveMesh::Torus:
    case PrimitiveMesh::Bell: return true;
    default: return false;
  }
}

MeshData MeshLibrary::Build(PrimitiveMesh kind, int detail) {
  const Detail& q = kDetails[std::clamp(detail, 0, kDetailLevels - 1)];
  MeshData d;
  switch (kind) {
    case PrimitiveMesh::Box: d = BuildBox(); break;
    case PrimitiveMesh::Sphere: d = BuildSphere(q); break;
    case PrimitiveMesh::Capsule: d = BuildCapsule(q); break;
    case PrimitiveMesh::Cylinder: d = BuildCylinder(q); break;
    case PrimitiveMesh::Cone: d = BuildCone(q); break;
    case PrimitiveMesh::Plane: d = BuildPlane(); break;
    case PrimitiveMesh::Quad: d = BuildQuad(); break;
    case PrimitiveMesh::Dome: d = BuildDome(q); break;
    case PrimitiveMesh::Torus: d = BuildTorus(q); break;
    case PrimitiveMesh::Bell: d = BuildBell(q); break;
    case PrimitiveMesh::Star: d = BuildStar(); break;
    case PrimitiveMesh::Count: break;
  }
  FixWinding(d);
  return d;
}

MeshLibrary::~MeshLibrary() { Shutdown(); }

bool MeshLibrary::Init() {
  Shutdown();
  for (int i = 0; i < static_cast<int>(PrimitiveMesh::Count); ++i) {
    if (Upload(Build(static_cast<PrimitiveMesh>(i))) != i) {
      Shutdown();
      return false;
    }
  }
  // The coarser cuts live beside the ids, so a mesh id still names one shape.
  coarse_.assign(size_t(PrimitiveMesh::Count) * (kDetailLevels - 1), GpuMesh{});
  for (int i = 0; i < static_cast<int>(PrimitiveMesh::Count); ++i) {
    if (!IsRound(static_cast<PrimitiveMesh>(i))) continue;
    for (int level = 1; level < kDetailLevels; ++level) {
      if (!Make(Build(static_cast<PrimitiveMesh>(i), level), coarse_[size_t(i) * (kDetailLevels - 1) + size_t(level - 1)])) {
        Shutdown();
        return false;
      }
    }
  }
  return true;
}

void MeshLibrary::Shutdown() {
  for (std::vector<GpuMesh>* list : {&meshes_, &coarse_}) {
    for (GpuMesh& m : *list) {
      if (!m.vao) continue;
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
    }
    list->clear();
  }
}

MeshId MeshLibrary::Upload(const MeshData& data) {
  GpuMesh m;
  if (!Make(data, m)) return kNoMesh;
  meshes_.push_back(m);
  return static_cast<MeshId>(meshes_.size() - 1);
}

bool MeshLibrary::Make(const MeshData& data, GpuMesh& m) {
  if (data.vertices.empty() || data.indices.empty() || data.indices.size() % 3 != 0) {
    Log::Error("MeshLibrary: a mesh needs vertices and whole triangles (got " +
               std::to_string(data.vertices.size()) + " vertices, " + std::to_string(data.indices.size()) +
               " indices)");
    return false;
  }
  for (uint32_t index : data.indices) {
    if (index >= data.vertices.size()) {
      Log::Error("MeshLibrary: index " + std::to_string(index) + " is past the last of " +
                 std::to_string(data.vertices.size()) + " vertices");
      return false;
    }
  }
  m.indexCount = static_cast<int>(data.indices.size());
  float radius2 = 0;
  for (const MeshVertex& v : data.vertices) radius2 = std::max(radius2, Dot(v.position, v.position));
  m.boundRadius = std::sqrt(radius2);
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  glEnableVertexAttribArray(kAttribPosition);
  glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(kAttribNormal);
  glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(kAttribUv);
  glVertexAttribPointer(kAttribUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, u)));
  // Instance slots advance once per instance; the renderer points them into its buffer per batch.
  for (uint32_t a = kAttribModel0; a <= kAttribColor; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  return true;
}

const GpuMesh* MeshLibrary::Find(MeshId id) const {
  if (id < 0 || id >= static_cast<MeshId>(meshes_.size())) return nullptr;
  return &meshes_[size_t(id)];
}

const GpuMesh* MeshLibrary::Find(MeshId id, int detail) const {
  if (detail > 0 && id >= 0 && id < static_cast<MeshId>(PrimitiveMesh::Count)) {
    const size_t i = size_t(id) * (kDetailLevels - 1) + size_t(std::min(detail, kDetailLevels - 1) - 1);
    if (i < coarse_.size() && coarse_[i].vao) return &coarse_[i];
  }
  return Find(id);
}

int MeshLibrary::DetailFor(float pixelRadius) {
  // The cut's flat spans stay within about a pixel of the true outline at these sizes.
  if (pixelRadius < 9.0f) return 2;
  if (pixelRadius < 28.0f) return 1;
  return 0;
}

}  // namespace pt::desktop
