// Navigation: the Recast bake of a scene's static colliders, Detour queries and path corridors,
// and our own steering and avoidance for the agents.
//
// Index: [bake] triangles from colliders, Recast, Detour data · [world] the frame system that
// keeps the mesh and the agents · [agent] one agent's frame · [corners] the corners ahead along a
// corridor · [api] NavMeshAgent and NavMesh.
#include "platform/navigation.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourPathCorridor.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/time.h"

namespace pt {

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr unsigned short kLinkFlag = 2;
constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 4;
// Lengths of the cells the mesh is sampled at, across and up.
constexpr float kCellSize = 0.25f;
constexpr float kCellHeight = 0.1f;
// How far below and around a point the mesh is searched for its nearest polygon.
constexpr float kSearchHalf[3] = {2.0f, 4.0f, 2.0f};
// Agents look this far for each other (cells of the neighbour grid are this wide).
constexpr float kNeighbourCell = 2.0f;

Vector3 FromDt(const float* v) { return {v[0], v[1], v[2]}; }
void ToDt(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ---- [bake] ---------------------------------------------------------------------------------

struct TriangleSoup {
  std::vector<float> verts;
  std::vector<int> tris;
  // Recast rasterises surfaces, not solids: the floor inside a closed box would stay walkable.
  // Each solid's footprint and height range is marked unwalkable after rasterising.
  struct Solid {
    std::vector<float> footprint;  // x, y, z per corner, convex
    float bottom, top;
  };
  std::vector<Solid> solids;

  int Add(const Vector3& v) {
    verts.push_back(v.x);
    verts.push_back(v.y);
    verts.push_back(v.z);
    return static_cast<int>(verts.size() / 3) - 1;
  }
  // Every face is turned to look up: only what is walked on is marked walkable, and in a solid
  // the top face decides what its column is, so a bottom face looking up changes nothing.
  void Tri(int a, int b, int c) {
    const float* va = &verts[static_cast<size_t>(a) * 3];
    const float* vb = &verts[static_cast<size_t>(b) * 3];
    const float* vc = &verts[static_cast<size_t>(c) * 3];
    const float ny = (vb[2] - va[2]) * (vc[0] - va[0]) - (vb[0] - va[0]) * (vc[2] - va[2]);
    tris.push_back(a);
    tris.push_back(ny >= 0 ? b : c);
    tris.push_back(ny >= 0 ? c : b);
  }
  // A box given by its eight corners in the order (x-,y-,z-) (x+,y-,z-) (x+,y+,z-) (x-,y+,z-) and
  // the same four at z+.
  void Box(const Vector3 (&c)[8]) {
    Solid solid{{}, INFINITY, -INFINITY};
    for (int k : {0, 1, 5, 4}) solid.footprint.insert(solid.footprint.end(), {c[k].x, c[k].y, c[k].z});
    for (const Vector3& v : c) {
      solid.bottom = std::min(solid.bottom, v.y);
      solid.top = std::max(solid.top, v.y);
    }
    solids.push_back(std::move(solid));
    int i[8];
    for (int k = 0; k < 8; ++k) i[k] = Add(c[k]);
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& f : faces) {
      Tri(i[f[0]], i[f[2]], i[f[1]]);
      Tri(i[f[0]], i[f[3]], i[f[2]]);
    }
  }
  // An upright prism of eight sides around `centre` (local), radius r, from y0 to y1 (local).
  void Prism(const Transform& t, const Vector3& centre, float r, float y0, float y1) {
    constexpr int kSides = 8;
    int bottom[kSides], top[kSides];
    Solid solid{{}, INFINITY, -INFINITY};
    for (int k = 0; k < kSides; ++k) {
      const float a = 6.2831853f * (static_cast<float>(k) + 0.5f) / kSides;
      const Vector3 p{centre.x + r * std::cos(a), 0, centre.z + r * std::sin(a)};
      const Vector3 b = t.TransformPoint({p.x, y0, p.z}), u = t.TransformPoint({p.x, y1, p.z});
      bottom[k] = Add(b);
      top[k] = Add(u);
      solid.footprint.insert(solid.footprint.end(), {b.x, b.y, b.z});
      solid.bottom = std::min({solid.bottom, b.y, u.y});
      solid.top = std::max({solid.top, b.y, u.y});
    }
    solids.push_back(std::move(solid));
    for (int k = 1; k + 1 < kSides; ++k) {
      Tri(top[0], top[k + 1], top[k]);
      Tri(bottom[0], bottom[k], bottom[k + 1]);
    }
    for (int k = 0; k < kSides; ++k) {
      const int n = (k + 1) % kSides;
      Tri(bottom[k], top[n], top[k]);
      Tri(bottom[k], bottom[n], top[n]);
    }
  }
  void LocalBox(const Transform& t, const Vector3& centre, const Vector3& size) {
    const Vector3 h = size * 0.5f;
    Vector3 c[8];
    for (int k = 0; k < 8; ++k) {
      const float sx = (k == 1 || k == 2 || k == 5 || k == 6) ? 1.f : -1.f;
      const float sy = (k == 2 || k == 3 || k == 6 || k == 7) ? 1.f : -1.f;
      const float sz = k >= 4 ? 1.f : -1.f;
      c[k] = t.TransformPoint({centre.x + sx * h.x, centre.y + sy * h.y, centre.z + sz * h.z});
    }
    Box(c);
  }
};

void AddCollider(const Collider& c, TriangleSoup& soup) {
  const Transform& t = c.transform();
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    soup.LocalBox(t, box->center, box->size);
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    soup.Prism(t, sphere->center, sphere->radius, sphere->center.y - sphere->radius,
               sphere->center.y + sphere->radius);
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    if (capsule->direction == 1) {
      soup.Prism(t, capsule->center, capsule->radius, capsule->center.y - capsule->height * 0.5f,
                 capsule->center.y + capsule->height * 0.5f);
    } else {
      Vector3 size{capsule->radius * 2, capsule->radius * 2, capsule->radius * 2};
      (capsule->direction == 0 ? size.x : size.z) = std::max(capsule->height, capsule->radius * 2);
      soup.LocalBox(t, capsule->center, size);
    }
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    switch (mesh->shape) {
      case MeshCollider::Shape::Box: soup.LocalBox(t, {}, Vector3::one()); break;
      case MeshCollider::Shape::Sphere: soup.Prism(t, {}, 0.5f, -0.5f, 0.5f); break;
      case MeshCollider::Shape::Capsule:
      case MeshCollider::Shape::Cylinder: soup.Prism(t, {}, 0.5f, -1.f, 1.f); break;
      case MeshCollider::Shape::Cone: soup.Prism(t, {}, 0.5f, -0.5f, 0.5f); break;
      case MeshCollider::Shape::Plane: {
        const int a = soup.Add(t.TransformPoint({-5, 0, -5}));
        const int b = soup.Add(t.TransformPoint({5, 0, -5}));
        const int d = soup.Add(t.TransformPoint({5, 0, 5}));
        const int e = soup.Add(t.TransformPoint({-5, 0, 5}));
        soup.Tri(a, d, b);
        soup.Tri(a, e, d);
        break;
      }
    }
  }
}

struct LinkSpec {
  float verts[6];
  float radius;
  unsigned char dir;
};

struct Baked {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  int polygons = 0;
  float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
  ~Baked() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

// Bakes `scene`'s static colliders and links. nullptr with an error line when nothing walkable
// comes out (an empty scene, a scene without ground).
std::unique_ptr<Baked> Bake(const Scene& scene) {
  TriangleSoup soup;
  std::vector<LinkSpec> links;
  for (const auto& object : scene.objects()) {
    if (object->destroyed() || !object->activeInHierarchy()) continue;
    for (const auto& comp : object->components()) {
      if (comp->destroyed() || !comp->enabled()) continue;
      if (auto* col = dynamic_cast<const Collider*>(comp.get())) {
        if (col->isTrigger || dynamic_cast<const CharacterController*>(col) || col->attachedRigidbody()) continue;
        AddCollider(*col, soup);
      } else if (auto* link = dynamic_cast<const OffMeshLink*>(comp.get())) {
        if (!link->startTransform || !link->endTransform) {
          Log::Error("OffMeshLink on '" + object->Path() + "' needs both ends; it is left out");
          continue;
        }
        LinkSpec s{};
        ToDt(link->startTransform->transform().position(), s.verts);
        ToDt(link->endTransform->transform().position(), s.verts + 3);
        s.radius = NavMesh::bakeRadius + 0.2f;
        s.dir = link->biDirectional ? DT_OFFMESH_CON_BIDIR : 0;
        links.push_back(s);
      }
    }
  }
  if (soup.tris.empty()) {
    Log::Error("navigation: scene '" + scene.name() + "' has no static colliders to walk on");
    return nullptr;
  }

  const int nverts = static_cast<int>(soup.verts.size() / 3);
  const int ntris = static_cast<int>(soup.tris.size() / 3);
  rcConfig cfg{};
  cfg.cs = kCellSize;
  cfg.ch = kCellHeight;
  cfg.walkableSlopeAngle = 45;
  cfg.walkableHeight = static_cast<int>(std::ceil(NavMesh::bakeHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(NavMesh::bakeClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(NavMesh::bakeRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = 6 * cfg.cs;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(soup.verts.data(), nverts, cfg.bmin, cfg.bmax);
  // Surfaces are rounded up to whole cells; half a cell of room below, taken off again at the
  // end, puts a floor back at its own height.
  cfg.bmin[1] -= cfg.ch * 0.5f;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 4096 || cfg.height > 4096) {
    Log::Error("navigation: scene '" + scene.name() + "' is too large or empty to bake");
    return nullptr;
  }

  rcContext ctx(false);
  struct Parts {
    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcContourSet* cset = rcAllocContourSet();
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    ~Parts() {
      rcFreeHeightField(hf);
      rcFreeCompactHeightfield(chf);
      rcFreeContourSet(cset);
      rcFreePolyMesh(pmesh);
      rcFreePolyMeshDetail(dmesh);
    }
  } p;
  std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
  bool ok = rcCreateHeightfield(&ctx, *p.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  if (ok) {
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, soup.verts.data(), nverts, soup.tris.data(), ntris,
                            areas.data());
    ok = rcRasterizeTriangles(&ctx, soup.verts.data(), nverts, soup.tris.data(), areas.data(), ntris, *p.hf,
                              cfg.walkableClimb);
  }
  if (ok) {
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.hf);
    ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.hf, *p.chf);
  }
  // Each stage is let go as soon as the next one holds its result, so the bake never keeps the
  // heightfield's spans, the compact field and the meshes all at once.
  rcFreeHeightField(p.hf);
  p.hf = nullptr;
  if (ok) {
    // Inside each solid, below its top: a floor there is shut in by the solid's walls.
    for (const auto& solid : soup.solids)
      rcMarkConvexPolyArea(&ctx, solid.footprint.data(), static_cast<int>(solid.footprint.size() / 3),
                           solid.bottom - cfg.ch, solid.top - cfg.ch, RC_NULL_AREA, *p.chf);
    ok = rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.chf) &&
         rcBuildDistanceField(&ctx, *p.chf) &&
         rcBuildRegions(&ctx, *p.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
         rcBuildContours(&ctx, *p.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.cset) &&
         rcBuildPolyMesh(&ctx, *p.cset, cfg.maxVertsPerPoly, *p.pmesh);
    rcFreeContourSet(p.cset);
    p.cset = nullptr;
    ok = ok &&
         rcBuildPolyMeshDetail(&ctx, *p.pmesh, *p.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *p.dmesh);
  }
  rcFreeCompactHeightfield(p.chf);
  p.chf = nullptr;
  if (!ok || p.pmesh->npolys == 0) {
    Log::Error("navigation: scene '" + scene.name() + "' gave no walkable mesh");
    return nullptr;
  }
  for (int i = 0; i < p.pmesh->npolys; ++i) p.pmesh->flags[i] = p.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  std::vector<float> linkVerts, linkRad;
  std::vector<unsigned short> linkFlags;
  std::vector<unsigned char> linkAreas, linkDir;
  std::vector<unsigned int> linkIds;
  for (size_t i = 0; i < links.size(); ++i) {
    linkVerts.insert(linkVerts.end(), links[i].verts, links[i].verts + 6);
    linkRad.push_back(links[i].radius);
    linkFlags.push_back(kLinkFlag);
    linkAreas.push_back(RC_WALKABLE_AREA);
    linkDir.push_back(links[i].dir);
    linkIds.push_back(static_cast<unsigned int>(i + 1));
  }

  dtNavMeshCreateParams params{};
  params.verts = p.pmesh->verts;
  params.vertCount = p.pmesh->nverts;
  params.polys = p.pmesh->polys;
  params.polyAreas = p.pmesh->areas;
  params.polyFlags = p.pmesh->flags;
  params.polyCount = p.pmesh->npolys;
  params.nvp = p.pmesh->nvp;
  params.detailMeshes = p.dmesh->meshes;
  params.detailVerts = p.dmesh->verts;
  params.detailVertsCount = p.dmesh->nverts;
  params.detailTris = p.dmesh->tris;
  params.detailTriCount = p.dmesh->ntris;
  params.offMeshConCount = static_cast<int>(links.size());
  if (!links.empty()) {
    params.offMeshConVerts = linkVerts.data();
    params.offMeshConRad = linkRad.data();
    params.offMeshConFlags = linkFlags.data();
    params.offMeshConAreas = linkAreas.data();
    params.offMeshConDir = linkDir.data();
    params.offMeshConUserID = linkIds.data();
  }
  params.walkableHeight = NavMesh::bakeHeight;
  params.walkableRadius = NavMesh::bakeRadius;
  params.walkableClimb = NavMesh::bakeClimb;
  rcVcopy(params.bmin, p.pmesh->bmin);
  rcVcopy(params.bmax, p.pmesh->bmax);
  params.bmin[1] -= cfg.ch * 0.5f;
  for (int i = 0; i < p.dmesh->nverts; ++i) p.dmesh->verts[i * 3 + 1] -= cfg.ch * 0.5f;
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    Log::Error("navigation: scene '" + scene.name() + "': the mesh has too many vertices for one tile");
    return nullptr;
  }
  auto baked = std::make_unique<Baked>();
  baked->mesh = dtAllocNavMesh();
  if (dtStatusFailed(baked->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    Log::Error("navigation: scene '" + scene.name() + "': the mesh did not load");
    return nullptr;
  }
  baked->query = dtAllocNavMeshQuery();
  if (dtStatusFailed(baked->query->init(baked->mesh, 2048))) return nullptr;
  baked->polygons = p.pmesh->npolys;
  rcVcopy(baked->bmin, p.pmesh->bmin);
  rcVcopy(baked->bmax, p.pmesh->bmax);
  return baked;
}

}  // namespace

// ---- [world] --------------------------------------------------------------------------------

class NavigationWorld : public FrameSystem {
 public:
  static NavigationWorld& Get() {
    // Never destroyed: agents of scenes torn down at exit may still leave it.
    static NavigationWorld* world = new NavigationWorld();
    return *world;
  }
  NavigationWorld() {
    filter_.setIncludeFlags(kWalkFlag | kLinkFlag);
    filter_.setExcludeFlags(0);
    Scene::AddSystem(this);
  }

  struct Run {
    // What the neighbour table reads of every agent each frame comes first, in one cache line.
    NavMeshAgent* agent = nullptr;
    const Scene* scene = nullptr;  // the agent's, kept here: an object never changes scenes
    int near = -1;              // its entry in the neighbour table this frame; -1 when not in it
    bool placed = false;        // on the mesh (the corridor holds a position)
    dtPathCorridor corridor;
    Vector3 written;            // the Transform position this world wrote last
    bool wroteOnce = false;
    float writtenOffset = 0;    // the base offset of that write
    Vector3 plannedTarget;      // the destination of the latest full path search
    float replanAt = 0;         // game time from which a moved destination may search again
    Vector3 linkStart, linkEnd;
    bool linkAuto = false;      // crossing a link at walking speed on its own
  };

  const Baked* MeshFor(const Scene& scene) {
    if (bakedFor_ != &scene || !baked_) {
      if (bakedFor_ == &scene && failed_) return nullptr;
      RebuildFor(scene);
    }
    return baked_.get();
  }

  void RebuildFor(const Scene& scene) {
    const auto t0 = std::chrono::steady_clock::now();
    ForgetPortals();
    baked_ = Bake(scene);
    if (baked_) IndexPortals();
    lastMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    bakedFor_ = &scene;
    failed_ = !baked_;
    for (auto& r : runs_)
      if (r) r->placed = false;
  }

  int Add(NavMeshAgent& a) {
    for (size_t i = 0; i < runs_.size(); ++i)
      if (!runs_[i]) return Fill(i, a);
    runs_.push_back(nullptr);
    return Fill(runs_.size() - 1, a);
  }
  void Remove(int slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < runs_.size()) runs_[static_cast<size_t>(slot)].reset();
  }
  Run* RunOf(int slot) {
    return slot >= 0 && static_cast<size_t>(slot) < runs_.size() ? runs_[static_cast<size_t>(slot)].get() : nullptr;
  }

  dtPolyRef Nearest(const Vector3& p, Vector3& onMesh, float horizontal = kSearchHalf[0]) const {
    if (!baked_ || !Finite(p)) return 0;
    float pos[3], half[3] = {horizontal, kSearchHalf[1], horizontal}, out[3];
    ToDt(p, pos);
    dtPolyRef ref = 0;
    if (dtStatusFailed(baked_->query->findNearestPoly(pos, half, &filter_, &ref, out)) || !ref) return 0;
    onMesh = FromDt(out);
    return ref;
  }

  bool Place(Run& r, const Vector3& at) {
    Vector3 onMesh;
    const dtPolyRef ref = Nearest(at, onMesh);
    if (!ref) return false;
    float pos[3];
    ToDt(onMesh, pos);
    r.corridor.reset(ref, pos);
    r.placed = true;
    r.agent->position_ = onMesh;
    r.agent->onLink_ = false;
    return true;
  }

  bool Plan(Run& r, const Vector3& target) {
    Vector3 end;
    const dtPolyRef endRef = Nearest(target, end);
    if (!endRef || !r.placed) return false;
    dtPolyRef path[kMaxPathPolys];
    int n = 0;
    float startPos[3], endPos[3];
    rcVcopy(startPos, r.corridor.getPos());
    ToDt(end, endPos);
    if (dtStatusFailed(baked_->query->findPath(r.corridor.getFirstPoly(), endRef, startPos, endPos, &filter_, path,
                                               &n, kMaxPathPolys)) ||
        n == 0)
      return false;
    // A partial path ends in the polygon nearest the goal: aim at the closest point of it.
    if (path[n - 1] != endRef) baked_->query->closestPointOnPoly(path[n - 1], endPos, endPos, nullptr);
    r.corridor.setCorridor(endPos, path, n);
    r.plannedTarget = target;
    r.replanAt = Time::time() + 0.25f;
    return true;
  }

  bool SetDestination(Run& r, const Vector3& target) {
    if (!Ensure(r)) return false;
    NavMeshAgent& a = *r.agent;
    if (a.hasPath_ && Vector3::Distance(target, a.destination_) < 1e-4f) return true;
    bool ok;
    const float moved = Vector3::Distance(target, r.plannedTarget);
    if (a.hasPath_ && !a.onLink_ && (moved < 0.5f || Time::time() < r.replanAt)) {
      float p[3];
      ToDt(target, p);
      // Small moves of a followed target slide the corridor's end along the surface.
      ok = r.corridor.moveTargetPosition(p, baked_->query, &filter_);
    } else if (a.onLink_) {
      ok = true;  // the path is searched again from the link's end
      r.plannedTarget = target + Vector3(1e6f, 0, 0);
    } else {
      ok = Plan(r, target);
    }
    if (!ok) return false;
    a.destination_ = target;
    a.hasPath_ = true;
    return true;
  }

  // The agent is on the current scene's mesh, placing it where its Transform stands if need be.
  bool Ensure(Run& r) {
    if (!MeshFor(*r.scene)) return false;
    if (r.placed) return true;
    const Vector3 at = r.agent->transform().position() - Vector3(0, r.agent->baseOffset, 0);
    if (!Place(r, at)) {
      Log::Error("NavMeshAgent on '" + r.agent->gameObject().Path() + "' is not close to the navigation mesh");
      return false;
    }
    r.written = r.agent->transform().position();
    r.writtenOffset = r.agent->baseOffset;
    r.wroteOnce = true;
    return true;
  }

  void AfterUpdate() override {
    if (runs_.empty()) return;
    const float dt = Time::deltaTime();
    if (!(dt > 0)) return;
    // The player is kept clear of like one more agent that does not move for anyone.
    havePlayer_ = false;
    if (Scene::HasCurrent())
      if (GameObject* player = Scene::Current().FindWithTag("Player")) {
        havePlayer_ = true;
        playerPos_ = player->transform().position();
        playerRadius_ = 0.4f;
        if (auto* cc = player->GetComponent<CharacterController>()) playerRadius_ = cc->radius;
      }
    BuildGrid();
    for (auto& r : runs_)
      if (r && r->agent->isActiveAndEnabled()) {
        Step(*r, dt);
        // The agents after it see where it went this frame, as they would reading it directly.
        if (r->near >= 0) near_[static_cast<size_t>(r->near)].position = r->agent->position_;
      }
  }

  void OnSceneUnloaded(Scene& s) override {
    for (auto& r : runs_)
      if (r && r->scene == &s) r.reset();
    if (bakedFor_ == &s) {
      ForgetPortals();
      baked_.reset();
      bakedFor_ = nullptr;
      failed_ = false;
    }
  }

  // ---- [agent] ----

  void Step(Run& r, float dt) {
    NavMeshAgent& a = *r.agent;
    if (!Ensure(r)) return;
    Transform& t = a.transform();
    const Vector3 up{0, a.baseOffset, 0};

    if (a.onLink_) {
      if (!r.linkAuto) {
        a.velocity_ = {};
        return;  // the Transform is the caller's until the link is completed
      }
      const Vector3 to = Vector3::MoveTowards(a.position_, r.linkEnd, a.speed * dt);
      a.velocity_ = (to - a.position_) / dt;
      a.position_ = to;
      if (Vector3::Distance(to, r.linkEnd) < 1e-4f) FinishLink(r);
      Write(r, a.position_ + up);
      return;
    }

    // Moved by hand (a glide, a spawn, a teleport): the agent goes where its Transform went.
    const Vector3 now = t.position();
    if (r.wroteOnce && (now - r.written).sqrMagnitude() > 1e-8f) {
      Vector3 onMesh;
      if (const dtPolyRef ref = Nearest(now - up, onMesh)) {
        float p[3];
        ToDt(onMesh, p);
        if (!r.corridor.movePosition(p, baked_->query, &filter_) ||
            Vector3::Distance(FromDt(r.corridor.getPos()), onMesh) > 0.05f) {
          r.corridor.reset(ref, p);
          if (a.hasPath_) {
            r.plannedTarget = a.destination_ + Vector3(1e6f, 0, 0);
            Plan(r, a.destination_);
          }
        }
        a.position_ = FromDt(r.corridor.getPos());
      }
      r.written = now;
    }

    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int ncorners = 0;
    if (a.hasPath_) {
      if (Vector3::Distance(a.destination_, r.plannedTarget) > 0.5f && Time::time() >= r.replanAt)
        Plan(r, a.destination_);
      ncorners = FindCorners(r.corridor, corners, flags, refs, kMaxCorners);
    }

    // Taking an off-mesh link: at its start within the link radius.
    if (ncorners > 0 && (flags[ncorners - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) {
      const Vector3 start = FromDt(&corners[(ncorners - 1) * 3]);
      const float d = std::hypot(start.x - a.position_.x, start.z - a.position_.z);
      if (ncorners == 1 && d < std::max(a.radius, 0.3f) + 0.2f) {
        dtPolyRef linkRefs[2];
        float s[3], e[3];
        if (r.corridor.moveOverOffmeshConnection(refs[ncorners - 1], linkRefs, s, e, baked_->query)) {
          a.onLink_ = true;
          r.linkStart = a.position_;
          r.linkEnd = FromDt(e);
          r.linkAuto = a.autoTraverseOffMeshLink;
          a.velocity_ = {};
          return;
        }
      }
    }

    Vector3 desired;
    const Vector3 goal = ncorners > 0 ? FromDt(&corners[0]) : a.position_;
    const Vector3 end = ncorners > 0 ? FromDt(&corners[(ncorners - 1) * 3]) : a.position_;
    const bool endIsGoal = ncorners > 0 && (flags[ncorners - 1] & DT_STRAIGHTPATH_END);
    float toEnd = std::hypot(end.x - a.position_.x, end.z - a.position_.z);
    if (ncorners > 0 && !a.isStopped && !(endIsGoal && toEnd <= std::max(a.stoppingDistance, 0.01f))) {
      Vector3 dir{goal.x - a.position_.x, 0, goal.z - a.position_.z};
      const float len = dir.magnitude();
      if (len > 1e-5f) {
        float s = a.speed;
        if (a.autoBraking && endIsGoal && a.acceleration > 0) {
          // Brakes so it comes to rest at the stopping distance.
          const float left = std::max(toEnd - a.stoppingDistance, 0.0f);
          s = std::min(s, std::sqrt(2 * a.acceleration * left));
        }
        desired = dir * (s / len);
      }
    }
    // A stopped agent brakes where it stands and is not pushed aside; others still go round it.
    if (!a.isStopped) desired = Avoid(r, desired);

    // Speed changes by at most the acceleration (braking included).
    Vector3 dv = desired - a.velocity_;
    dv.y = 0;
    const float maxDv = a.acceleration > 0 ? a.acceleration * dt : INFINITY;
    if (dv.magnitude() > maxDv) dv = dv * (maxDv / dv.magnitude());
    Vector3 vel = a.velocity_ + dv;
    vel.y = 0;
    if (vel.sqrMagnitude() < 1e-8f) vel = {};

    const Vector3 before = a.position_;
    if (vel.sqrMagnitude() > 0) {
      const Vector3 want = before + vel * dt;
      float p[3];
      ToDt(want, p);
      r.corridor.movePosition(p, baked_->query, &filter_);
      a.position_ = FromDt(r.corridor.getPos());
      const Vector3 moved = a.position_ - before;
      const Vector3 flatMoved{moved.x, 0, moved.z};
      // Slid along a wall: the velocity is what was actually walked.
      if ((flatMoved - vel * dt).magnitude() > 1e-4f) vel = flatMoved / dt;
    }
    a.velocity_ = vel;

    if (a.updateRotation && vel.sqrMagnitude() > 0.01f) {
      const Quaternion face = Quaternion::LookRotation({vel.x, 0, vel.z});
      t.setRotation(Quaternion::RotateTowards(t.rotation(), face, a.angularSpeed * dt));
    }
    // An idle agent leaves its Transform alone, so a body put down by hand stays put.
    if (!(a.position_ == before) || a.baseOffset != r.writtenOffset) Write(r, a.position_ + up);
  }

  // ---- [corners] ----
  //
  // The corners ahead along a corridor, as dtPathCorridor::findCorners finds them with Detour's
  // string pulling, step for step and number for number, but with the portal between two
  // polygons looked up: the pulling walks the same portals again after every corner, each frame,
  // for every agent, and a portal depends only on its two polygons while the mesh stands.

  struct Portal {
    float left[3], right[3];
    unsigned char toType = 0;
    bool ok = false;
  };

  // The polygon of a reference in the mesh's first tile (the whole town), found without the
  // checks of every tile Detour makes; -1 for any other reference.
  int FirstTilePoly(dtPolyRef ref) const {
    // The base has the tile's salt and index above the polygon bits, so only the first tile's
    // own references lie in [base, base + count).
    const dtPolyRef index = ref - firstTileBase_;
    return firstTile_ && index < static_cast<dtPolyRef>(firstTilePolys_) ? static_cast<int>(index) : -1;
  }

  // Every portal of the first tile's polygons is worked out at bake, in the order of their links,
  // so a lookup is a short scan of one polygon's neighbours; others are kept by the pair as met.
  void IndexPortals() {
    const dtNavMesh& nav = *baked_->mesh;
    firstTile_ = nav.getTile(0);
    if (!firstTile_ || !firstTile_->header) {
      firstTile_ = nullptr;
      return;
    }
    firstTileBase_ = nav.getPolyRefBase(firstTile_);
    firstTilePolys_ = firstTile_->header->polyCount;
    portalFirst_.reserve(static_cast<size_t>(firstTilePolys_) + 1);
    for (int p = 0; p < firstTilePolys_; ++p) {
      portalFirst_.push_back(static_cast<int>(portalTo_.size()));
      const dtPoly& poly = firstTile_->polys[p];
      for (unsigned int i = poly.firstLink; i != DT_NULL_LINK; i = firstTile_->links[i].next) {
        const dtPolyRef to = firstTile_->links[i].ref;
        portalTo_.push_back(to);
        portalOf_.push_back(WorkOutPortal(firstTileBase_ | static_cast<dtPolyRef>(p), to));
      }
    }
    portalFirst_.push_back(static_cast<int>(portalTo_.size()));
  }

  void ForgetPortals() {
    portals_.clear();
    portalFirst_.clear();
    portalTo_.clear();
    portalOf_.clear();
    firstTile_ = nullptr;
    firstTileBase_ = 0;
    firstTilePolys_ = 0;
  }

  // The reference holds until the next call. Kept inline: the pulling asks for a portal at every
  // step, and a call's saving of registers cost as much as the scan.
  [[gnu::always_inline]] const Portal& PortalOf(dtPolyRef from, dtPolyRef to) {
    const int poly = FirstTilePoly(from);
    if (poly < 0) return PortalPastFirstTile(from, to);
    static const Portal kNone{};  // not linked: what working it out would find
    const auto p = static_cast<size_t>(poly);
    for (int k = portalFirst_[p]; k < portalFirst_[p + 1]; ++k)
      if (portalTo_[static_cast<size_t>(k)] == to) return portalOf_[static_cast<size_t>(k)];
    return kNone;
  }

  [[gnu::noinline]] const Portal& PortalPastFirstTile(dtPolyRef from, dtPolyRef to) {
    const uint64_t key = (uint64_t(from) << 32) | uint64_t(to);
    auto [it, fresh] = portals_.try_emplace(key);
    if (fresh) it->second = WorkOutPortal(from, to);
    return it->second;
  }

  // As Detour's closestPointOnPolyBoundary finds it. An agent's position and its target lie
  // inside their polygons nearly always, and then the answer is the point itself: only the
  // crossing test Detour makes decides that, without the distance to every edge it also works out.
  bool ClosestOnBoundary(dtPolyRef ref, const float* pos, float* closest) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (const int index = FirstTilePoly(ref); index >= 0) {
      tile = firstTile_;
      poly = &firstTile_->polys[index];
    } else if (dtStatusFailed(baked_->mesh->getTileAndPolyByRef(ref, &tile, &poly))) {
      poly = nullptr;
    }
    if (poly && dtVisfinite(pos)) {
      bool inside = false;
      const int nv = static_cast<int>(poly->vertCount);
      for (int i = 0, j = nv - 1; i < nv; j = i++) {
        const float* vi = &tile->verts[poly->verts[i] * 3];
        const float* vj = &tile->verts[poly->verts[j] * 3];
        if (((vi[2] > pos[2]) != (vj[2] > pos[2])) && (pos[0] < (vj[0] - vi[0]) * (pos[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
          inside = !inside;
      }
      if (inside) {
        dtVcopy(closest, pos);
        return true;
      }
    }
    return dtStatusSucceed(baked_->query->closestPointOnPolyBoundary(ref, pos, closest));
  }

  // As Detour's getPortalPoints finds it.
  Portal WorkOutPortal(dtPolyRef from, dtPolyRef to) const {
    Portal p;
    const dtNavMesh& nav = *baked_->mesh;
    const dtMeshTile *fromTile = nullptr, *toTile = nullptr;
    const dtPoly *fromPoly = nullptr, *toPoly = nullptr;
    if (dtStatusFailed(nav.getTileAndPolyByRef(from, &fromTile, &fromPoly)) ||
        dtStatusFailed(nav.getTileAndPolyByRef(to, &toTile, &toPoly)))
      return p;
    p.toType = toPoly->getType();
    const dtLink* link = nullptr;
    for (unsigned int i = fromPoly->firstLink; i != DT_NULL_LINK; i = fromTile->links[i].next)
      if (fromTile->links[i].ref == to) {
        link = &fromTile->links[i];
        break;
      }
    if (!link) return p;
    // An off-mesh connection's portal is the one vertex where it meets the polygon.
    if (fromPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
      dtVcopy(p.left, &fromTile->verts[fromPoly->verts[link->edge] * 3]);
      dtVcopy(p.right, p.left);
      p.ok = true;
      return p;
    }
    if (toPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
      for (unsigned int i = toPoly->firstLink; i != DT_NULL_LINK; i = toTile->links[i].next)
        if (toTile->links[i].ref == from) {
          dtVcopy(p.left, &toTile->verts[toPoly->verts[toTile->links[i].edge] * 3]);
          dtVcopy(p.right, p.left);
          p.ok = true;
          return p;
        }
      return p;
    }
    const int v0 = fromPoly->verts[link->edge];
    const int v1 = fromPoly->verts[(link->edge + 1) % static_cast<int>(fromPoly->vertCount)];
    dtVcopy(p.left, &fromTile->verts[v0 * 3]);
    dtVcopy(p.right, &fromTile->verts[v1 * 3]);
    // At a tile border the portal is the shared part of the edge.
    if (link->side != 0xff && (link->bmin != 0 || link->bmax != 255)) {
      const float k = 1.0f / 255.0f;
      dtVlerp(p.left, &fromTile->verts[v0 * 3], &fromTile->verts[v1 * 3], link->bmin * k);
      dtVlerp(p.right, &fromTile->verts[v0 * 3], &fromTile->verts[v1 * 3], link->bmax * k);
    }
    p.ok = true;
    return p;
  }

  // Appends a corner, or only relabels the last one when it is the same point. False once the
  // buffer is full or the end is reached.
  static bool Append(const float* pos, unsigned char flag, dtPolyRef ref, float* verts, unsigned char* flags,
                     dtPolyRef* refs, int& count, int max) {
    if (count > 0 && dtVequal(&verts[(count - 1) * 3], pos)) {
      flags[count - 1] = flag;
      refs[count - 1] = ref;
      return true;
    }
    dtVcopy(&verts[count * 3], pos);
    flags[count] = flag;
    refs[count] = ref;
    ++count;
    return count < max && flag != DT_STRAIGHTPATH_END;
  }

  void StraightPath(const float* startPos, const float* endPos, const dtPolyRef* path, int pathSize, float* verts,
                    unsigned char* flags, dtPolyRef* refs, int& count, int max) {
    count = 0;
    if (!dtVisfinite(startPos) || !dtVisfinite(endPos) || !path || pathSize <= 0 || !path[0] || max <= 0) return;
    const dtNavMeshQuery& q = *baked_->query;
    float closestStart[3], closestEnd[3];
    if (!ClosestOnBoundary(path[0], startPos, closestStart)) return;
    if (!ClosestOnBoundary(path[pathSize - 1], endPos, closestEnd)) return;
    if (!Append(closestStart, DT_STRAIGHTPATH_START, path[0], verts, flags, refs, count, max)) return;
    if (pathSize > 1) {
      // The funnel's two sides: the last portal point each narrowed to, the polygon past it, its
      // type and the portal's index.
      struct Side {
        float at[3];
        dtPolyRef ref;
        unsigned char type = 0;
        int index = 0;
      };
      float apex[3];
      dtVcopy(apex, closestStart);
      Side leftSide{{}, path[0]}, rightSide{{}, path[0]};
      dtVcopy(leftSide.at, apex);
      dtVcopy(rightSide.at, apex);
      int apexIndex = 0;
      int i = 0;
      unsigned char toType = 0;
      enum class Step { On, Corner, Stop };
      // Narrows `mine` to `to` while the funnel stays open; once `to` crosses the other side, that
      // side's point is the next corner and the pulling starts again from it. `turn` is +1 for the
      // right side, -1 for the left, whose tests are the right's mirrored.
      auto narrow = [&](Side& mine, Side& other, const float* to, float turn) __attribute__((always_inline)) {
        if (!(turn * dtTriArea2D(apex, mine.at, to) <= 0.0f)) return Step::On;
        if (dtVequal(apex, mine.at) || turn * dtTriArea2D(apex, other.at, to) > 0.0f) {
          dtVcopy(mine.at, to);
          mine.ref = (i + 1 < pathSize) ? path[i + 1] : 0;
          mine.type = toType;
          mine.index = i;
          return Step::On;
        }
        dtVcopy(apex, other.at);
        apexIndex = other.index;
        unsigned char flag = 0;
        if (!other.ref)
          flag = DT_STRAIGHTPATH_END;
        else if (other.type == DT_POLYTYPE_OFFMESH_CONNECTION)
          flag = DT_STRAIGHTPATH_OFFMESH_CONNECTION;
        if (!Append(apex, flag, other.ref, verts, flags, refs, count, max)) return Step::Stop;
        dtVcopy(leftSide.at, apex);
        dtVcopy(rightSide.at, apex);
        leftSide.index = rightSide.index = apexIndex;
        i = apexIndex;
        return Step::Corner;
      };
      for (; i < pathSize; ++i) {
        const float *left, *right;
        if (i + 1 < pathSize) {
          const Portal& portal = PortalOf(path[i], path[i + 1]);
          if (!portal.ok) {
            // path[i + 1] is no polygon: the path ends at the point of path[i] nearest the end.
            if (dtStatusFailed(q.closestPointOnPolyBoundary(path[i], endPos, closestEnd))) return;
            Append(closestEnd, 0, path[i], verts, flags, refs, count, max);
            return;
          }
          left = portal.left;
          right = portal.right;
          toType = portal.toType;
          // Starting right at the first portal: on to the next.
          if (i == 0) {
            float t;
            if (dtDistancePtSegSqr2D(apex, left, right, t) < dtSqr(0.001f)) continue;
          }
        } else {
          left = right = closestEnd;
          toType = DT_POLYTYPE_GROUND;
        }
        Step step = narrow(rightSide, leftSide, right, 1);
        if (step == Step::On) step = narrow(leftSide, rightSide, left, -1);
        if (step == Step::Stop) return;
      }
    }
    Append(closestEnd, DT_STRAIGHTPATH_END, 0, verts, flags, refs, count, max);
  }

  int FindCorners(const dtPathCorridor& c, float* verts, unsigned char* flags, dtPolyRef* refs, int max) {
    constexpr float kMinTargetDist = 0.01f;
    int n = 0;
    StraightPath(c.getPos(), c.getTarget(), c.getPath(), c.getPathCount(), verts, flags, refs, n, max);
    // Corners right where the agent stands are no corners.
    while (n) {
      if ((flags[0] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) || dtVdist2DSqr(&verts[0], c.getPos()) > dtSqr(kMinTargetDist))
        break;
      --n;
      if (n) {
        std::memmove(flags, flags + 1, sizeof(unsigned char) * static_cast<size_t>(n));
        std::memmove(refs, refs + 1, sizeof(dtPolyRef) * static_cast<size_t>(n));
        std::memmove(verts, verts + 3, sizeof(float) * 3 * static_cast<size_t>(n));
      }
    }
    // Nothing past an off-mesh connection: the agent stops at its start.
    for (int i = 0; i < n; ++i)
      if (flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) {
        n = i + 1;
        break;
      }
    return n;
  }

  void Write(Run& r, const Vector3& p) {
    r.writtenOffset = r.agent->baseOffset;
    r.agent->transform().setPosition(p);
    r.written = r.agent->transform().position();
    r.wroteOnce = true;
  }

  void FinishLink(Run& r) {
    NavMeshAgent& a = *r.agent;
    a.onLink_ = false;
    a.position_ = r.linkEnd;
    Vector3 onMesh;
    if (const dtPolyRef ref = Nearest(r.linkEnd, onMesh)) {
      float p[3];
      ToDt(onMesh, p);
      // The corridor already starts past the link; only a lost corridor starts over.
      if (r.corridor.getPathCount() == 0) r.corridor.reset(ref, p);
      a.position_ = FromDt(r.corridor.getPos());
    }
    if (a.hasPath_) {
      r.plannedTarget = a.destination_ + Vector3(1e6f, 0, 0);
      r.replanAt = 0;
    }
  }

  // Steers away from the agents and the player ahead, and passes them on the right.
  Vector3 Avoid(Run& r, Vector3 desired) {
    const NavMeshAgent& a = *r.agent;
    Vector3 push;
    auto consider = [&](const Vector3& other, float otherRadius) {
      const float dx = a.position_.x - other.x, dz = a.position_.z - other.z;
      if (std::fabs(a.position_.y - other.y) > 2) return;
      const float d2 = dx * dx + dz * dz;
      const float range = a.radius + otherRadius + 0.4f;
      if (d2 >= range * range) return;
      const float d = std::sqrt(d2);
      Vector3 away = d > 1e-4f ? Vector3(dx / d, 0, dz / d) : Vector3(1, 0, 0);
      const float w = 1 - d / range;
      push += away * w;
      // Meeting head-on: both step to their right, so they pass instead of pushing.
      const float ahead = -(away.x * desired.x + away.z * desired.z);
      if (ahead > 0) push += Vector3(away.z, 0, -away.x) * (-w * 0.5f);
    };
    const int cx = CellX(a.position_.x), cz = CellZ(a.position_.z);
    for (int z = cz - 1; z <= cz + 1; ++z)
      for (int x = cx - 1; x <= cx + 1; ++x) {
        if (x < 0 || z < 0 || x >= gridW_ || z >= gridH_) continue;
        const size_t cell = static_cast<size_t>(z * gridW_ + x);
        for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
          const Near& o = near_[static_cast<size_t>(k)];
          if (k == r.near) continue;
          consider(o.position, o.radius);
        }
      }
    if (havePlayer_) consider(playerPos_, playerRadius_);
    if (push.sqrMagnitude() == 0) return desired;
    Vector3 out = desired + push * (a.speed * 2);
    const float m = out.magnitude();
    if (m > a.speed && m > 0) out = out * (a.speed / m);
    return out;
  }

  int CellX(float x) const { return static_cast<int>(std::floor((x - gridMinX_) / kNeighbourCell)); }
  int CellZ(float z) const { return static_cast<int>(std::floor((z - gridMinZ_) / kNeighbourCell)); }

  // The neighbour table: the placed agents by cell, each cell from its highest slot down, with what
  // avoidance reads of them side by side rather than one agent object per look.
  void BuildGrid() {
    for (auto& r : runs_)
      if (r) r->near = -1;
    near_.clear();
    if (!baked_) {
      gridW_ = gridH_ = 0;
      cellStart_.assign(1, 0);
      return;
    }
    gridMinX_ = baked_->bmin[0];
    gridMinZ_ = baked_->bmin[2];
    gridW_ = std::max(1, static_cast<int>(std::ceil((baked_->bmax[0] - gridMinX_) / kNeighbourCell)));
    gridH_ = std::max(1, static_cast<int>(std::ceil((baked_->bmax[2] - gridMinZ_) / kNeighbourCell)));
    const size_t cells = static_cast<size_t>(gridW_ * gridH_);
    cellStart_.assign(cells + 1, 0);
    cellOf_.assign(runs_.size(), -1);
    for (size_t i = 0; i < runs_.size(); ++i) {
      Run* r = runs_[i].get();
      if (!r || !r->placed || !r->agent->isActiveAndEnabled()) continue;
      const int x = CellX(r->agent->position_.x), z = CellZ(r->agent->position_.z);
      if (x < 0 || z < 0 || x >= gridW_ || z >= gridH_) continue;
      cellOf_[i] = z * gridW_ + x;
      ++cellStart_[static_cast<size_t>(cellOf_[i]) + 1];
    }
    for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    near_.resize(static_cast<size_t>(cellStart_[cells]));
    cursor_.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = runs_.size(); i-- > 0;) {
      if (cellOf_[i] < 0) continue;
      Run& r = *runs_[i];
      r.near = cursor_[static_cast<size_t>(cellOf_[i])]++;
      near_[static_cast<size_t>(r.near)] = {r.agent->position_, r.agent->radius};
    }
  }

  std::unique_ptr<Baked> baked_;
  const Scene* bakedFor_ = nullptr;
  bool failed_ = false;
  double lastMs_ = 0;
  dtQueryFilter filter_;
  std::unordered_map<uint64_t, Portal> portals_;  // between two polygons past the first tile
  const dtMeshTile* firstTile_ = nullptr;
  dtPolyRef firstTileBase_ = 0;
  int firstTilePolys_ = 0;
  std::vector<int> portalFirst_;       // by the first tile's polygons, where their portals begin
  std::vector<dtPolyRef> portalTo_;    // the polygon each portal leads to
  std::vector<Portal> portalOf_;
  std::vector<std::unique_ptr<Run>> runs_;
  struct Near {
    Vector3 position;
    float radius;
  };
  std::vector<Near> near_;      // by cell, each cell's entries together
  std::vector<int> cellStart_;  // where each cell's entries begin in near_; one more at the end
  std::vector<int> cellOf_, cursor_;  // scratch of BuildGrid
  int gridW_ = 0, gridH_ = 0;
  float gridMinX_ = 0, gridMinZ_ = 0;
  bool havePlayer_ = false;
  Vector3 playerPos_;
  float playerRadius_ = 0.4f;

 private:
  int Fill(size_t i, NavMeshAgent& a) {
    runs_[i] = std::make_unique<Run>();
    runs_[i]->agent = &a;
    runs_[i]->scene = &a.gameObject().scene();
    runs_[i]->corridor.init(kMaxPathPolys);
    return static_cast<int>(i);
  }
};

// ---- [api] ----------------------------------------------------------------------------------

void NavMeshAgent::OnEnable() {
  NavigationWorld& w = NavigationWorld::Get();
  if (slot_ < 0) slot_ = w.Add(*this);
  onLink_ = false;
  velocity_ = {};
  hasPath_ = false;
}

void NavMeshAgent::OnDisable() {
  NavigationWorld::Get().Remove(slot_);
  slot_ = -1;
  onLink_ = false;
  hasPath_ = false;
  velocity_ = {};
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
  auto* r = NavigationWorld::Get().RunOf(slot_);
  if (!r) {
    Log::Trace("SetDestination on '" + gameObject().Path() + "': the agent is not enabled");
    return false;
  }
  if (!Finite(target)) return false;
  return NavigationWorld::Get().SetDestination(*r, target);
}

void NavMeshAgent::ResetPath() {
  hasPath_ = false;
  if (auto* r = NavigationWorld::Get().RunOf(slot_); r && r->placed) {
    float p[3];
    ToDt(position_, p);
    r->corridor.reset(r->corridor.getFirstPoly(), p);
  }
}

float NavMeshAgent::remainingDistance() const {
  auto* r = NavigationWorld::Get().RunOf(slot_);
  if (!r || !hasPath_) return 0;
  const float* t = r->corridor.getTarget();
  return std::hypot(t[0] - position_.x, t[2] - position_.z);
}

bool NavMeshAgent::isOnNavMesh() const {
  auto* r = NavigationWorld::Get().RunOf(slot_);
  return r && r->placed;
}

OffMeshLinkData NavMeshAgent::currentOffMeshLinkData() const {
  OffMeshLinkData d;
  auto* r = NavigationWorld::Get().RunOf(slot_);
  if (!r || !onLink_) return d;
  d.valid = true;
  d.startPos = r->linkStart;
  d.endPos = r->linkEnd;
  return d;
}

void NavMeshAgent::CompleteOffMeshLink() {
  auto* r = NavigationWorld::Get().RunOf(slot_);
  if (!r || !onLink_) return;
  NavigationWorld::Get().FinishLink(*r);
  NavigationWorld::Get().Write(*r, position_ + Vector3(0, baseOffset, 0));
}

bool NavMeshAgent::Warp(const Vector3& position) {
  auto* r = NavigationWorld::Get().RunOf(slot_);
  if (!r || !NavigationWorld::Get().MeshFor(gameObject().scene())) return false;
  if (!NavigationWorld::Get().Place(*r, position)) return false;
  hasPath_ = false;
  velocity_ = {};
  NavigationWorld::Get().Write(*r, position_ + Vector3(0, baseOffset, 0));
  return true;
}

bool NavMesh::SamplePosition(const Vector3& position, Vector3& hit, float maxDistance) {
  NavigationWorld& w = NavigationWorld::Get();
  if (!Scene::HasCurrent() || !w.MeshFor(Scene::Current())) return false;
  Vector3 onMesh;
  if (!w.Nearest(position, onMesh, std::max(maxDistance, 0.01f))) return false;
  if (Vector3::Distance(onMesh, position) > maxDistance) return false;
  hit = onMesh;
  return true;
}

size_t NavMesh::CalculatePath(const Vector3& from, const Vector3& to, std::span<Vector3> corners) {
  NavigationWorld& w = NavigationWorld::Get();
  if (corners.empty() || !Scene::HasCurrent()) return 0;
  const Baked* b = w.MeshFor(Scene::Current());
  if (!b) return 0;
  Vector3 s, e;
  const dtPolyRef sRef = w.Nearest(from, s), eRef = w.Nearest(to, e);
  if (!sRef || !eRef) return 0;
  dtPolyRef path[kMaxPathPolys];
  int n = 0;
  float sp[3], ep[3];
  ToDt(s, sp);
  ToDt(e, ep);
  if (dtStatusFailed(b->query->findPath(sRef, eRef, sp, ep, &w.filter_, path, &n, kMaxPathPolys)) || n == 0) return 0;
  if (path[n - 1] != eRef) b->query->closestPointOnPoly(path[n - 1], ep, ep, nullptr);
  std::vector<float> straight(corners.size() * 3);
  int count = 0;
  b->query->findStraightPath(sp, ep, path, n, straight.data(), nullptr, nullptr, &count,
                             static_cast<int>(corners.size()));
  for (int i = 0; i < count; ++i) corners[static_cast<size_t>(i)] = FromDt(&straight[static_cast<size_t>(i) * 3]);
  return static_cast<size_t>(count);
}

void NavMesh::Rebuild() {
  if (!Scene::HasCurrent()) return;
  NavigationWorld& w = NavigationWorld::Get();
  w.RebuildFor(Scene::Current());
  for (auto& r : w.runs_)
    if (r && r->agent->hasPath_) {
      const Vector3 d = r->agent->destination_;
      r->agent->hasPath_ = false;
      r->plannedTarget = d + Vector3(1e6f, 0, 0);
      w.SetDestination(*r, d);
    }
}

double NavMesh::lastBuildMilliseconds() { return NavigationWorld::Get().lastMs_; }

int NavMesh::polygonCount() {
  NavigationWorld& w = NavigationWorld::Get();
  return w.baked_ ? w.baked_->polygons : 0;
}

struct NavMeshAgentDescription {
  static void Describe(TypeBuilder<NavMeshAgent>& t) {
    t.field("speed", &NavMeshAgent::speed);
    t.field("angularSpeed", &NavMeshAgent::angularSpeed);
    t.field("acceleration", &NavMeshAgent::acceleration);
    t.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    t.field("radius", &NavMeshAgent::radius);
    t.field("height", &NavMeshAgent::height);
    t.field("baseOffset", &NavMeshAgent::baseOffset);
    t.field("autoBraking", &NavMeshAgent::autoBraking);
    t.field("autoTraverseOffMeshLink", &NavMeshAgent::autoTraverseOffMeshLink);
    t.field("updateRotation", &NavMeshAgent::updateRotation);
    t.field("isStopped", &NavMeshAgent::isStopped);
    // Run-time state, listed so scripts can read it.
    t.field("position", &NavMeshAgent::position_);
    t.field("velocity", &NavMeshAgent::velocity_);
    t.field("destination", &NavMeshAgent::destination_);
    t.field("onLink", &NavMeshAgent::onLink_);
  }
};
PT_COMPONENT(NavMeshAgent) { NavMeshAgentDescription::Describe(t); }


PT_COMPONENT(OffMeshLink) {
  t.field("startTransform", &OffMeshLink::startTransform);
  t.field("endTransform", &OffMeshLink::endTransform);
  t.field("biDirectional", &OffMeshLink::biDirectional);
}

}  // namespace pt
