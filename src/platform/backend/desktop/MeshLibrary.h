#pragma once
// Generated primitive meshes on the GPU. Sizes follow the usual engine units: box 1x1x1 centred,
// sphere diameter 1, capsule height 2 and diameter 1, cylinder height 2 and diameter 1, cone
// height 1 and base diameter 1 (base at y = -0.5, tip at y = +0.5), plane 10x10 on XZ facing +Y,
// quad 1x1 on XY facing -Z; the clothing shapes (dome, torus, bell, star) as MeshLibrary.cpp
// describes them. All but the dome are centred on the origin, with outward normals and UVs in 0..1.
//
// Front faces wind clockwise in the left-handed world (GL_CW once the view flips Z), so a face's
// (b - a) x (c - a) points along its normal.
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace pt::desktop {

enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad, Dome, Torus, Bell, Star, Count };

using MeshId = int;  // primitives take the ids 0..Count-1 in enum order
constexpr MeshId MeshIdOf(PrimitiveMesh p) { return static_cast<MeshId>(p); }
constexpr MeshId kNoMesh = -1;

struct MeshVertex {
  Vector3 position;
  Vector3 normal;
  float u = 0, v = 0;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
};

struct GpuMesh {
  uint32_t vao = 0, vbo = 0, ebo = 0;
  int indexCount = 0;
  // Of the sphere about the mesh's origin that holds every vertex: what frustum culling tests.
  float boundRadius = 0;
};

// Vertex attribute locations every mesh VAO uses; the instance slots are fed by the renderer.
enum MeshAttribute : uint32_t {
  kAttribPosition = 0,
  kAttribNormal = 1,
  kAttribUv = 2,
  kAttribModel0 = 3,  // four columns: 3..6
  kAttribColor = 7,
};

class MeshLibrary {
 public:
  MeshLibrary() = default;
  ~MeshLibrary();
  MeshLibrary(const MeshLibrary&) = delete;
  MeshLibrary& operator=(const MeshLibrary&) = delete;

  bool Init();  // needs a current GL context; uploads every primitive once
  void Shutdown();

  MeshId Upload(const MeshData& data);  // kNoMesh (and an error line) for empty or broken data
  const GpuMesh* Find(MeshId id) const;  // nullptr for unknown ids
  // The same shape cut more coarsely (detail 1, 2) where there is such a cut: round primitives.
  // Anything else, and detail 0, is Find(id).
  const GpuMesh* Find(MeshId id, int detail) const;
  int count() const { return static_cast<int>(meshes_.size()); }

  static constexpr int kDetailLevels = 3;
  // Which cut suits a mesh whose bounding sphere spans this many pixels in radius on screen.
  static int DetailFor(float pixelRadius);
  static bool IsRound(PrimitiveMesh kind);  // has coarser cuts

  // CPU-side geometry, also handy for collision shapes and tests. Detail 0 is the finest cut.
  static MeshData Build(PrimitiveMesh kind, int detail = 0);

 private:
  bool Make(const MeshData& data, GpuMesh& out);
  std::vector<GpuMesh> meshes_;
  std::vector<GpuMesh> coarse_;  // per primitive, details 1.. (empty meshes for shapes without)
};

}  // namespace pt::desktop
