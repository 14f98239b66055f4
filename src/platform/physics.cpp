#include "platform/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/physics_common.h"
#include "platform/time.h"

namespace pt {

// ---------------------------------------------------------------------------------------------
// Trigger ledger

namespace physics_detail {

void TriggerLedger::Begin() {
  next_.clear();
  DeliverOwedNow(nullptr);
}

void TriggerLedger::Touching(Component* a, uint32_t serialA, Component* b, uint32_t serialB) {
  if (serialA > serialB) {
    std::swap(a, b);
    std::swap(serialA, serialB);
  }
  next_.push_back({(uint64_t(serialA) << 32) | serialB, a, b, false, false});
}

TriggerLedger::Pair* TriggerLedger::Find(uint64_t key) {
  auto it = std::lower_bound(current_.begin(), current_.end(), key, [](const Pair& p, uint64_t k) { return p.key < k; });
  return it != current_.end() && it->key == key ? &*it : nullptr;
}

void TriggerLedger::End() {
  std::sort(next_.begin(), next_.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
  next_.erase(std::unique(next_.begin(), next_.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
              next_.end());
  // Merge old and new in key order: old only = exit, both = stay, new only = enter.
  events_.clear();
  size_t i = 0, j = 0;
  while (i < current_.size() || j < next_.size()) {
    if (j == next_.size() || (i < current_.size() && current_[i].key < next_[j].key)) {
      events_.push_back({Kind::Exit, current_[i], 0});
      ++i;
    } else if (i == current_.size() || next_[j].key < current_[i].key) {
      events_.push_back({Kind::Enter, next_[j], j});
      ++j;
    } else {
      next_[j].toldA = current_[i].toldA;
      next_[j].toldB = current_[i].toldB;
      events_.push_back({Kind::Stay, next_[j], j});
      ++i;
      ++j;
    }
  }
  current_.swap(next_);
  next_.clear();
  // Until a callback takes a pair out, each pair is still where the merge put it.
  const uint64_t removals = removals_;
  auto pairOf = [&](const Event& ev) { return removals_ == removals ? &current_[ev.at] : Find(ev.pair.key); };

  // Callbacks may disable or destroy colliders, which takes their pairs out of current_ (see
  // Leave); so each side is told only while its pair is still there, and a side is marked as told
  // before its callbacks run so an exit owed from inside them reaches it.
  for (size_t e = 0; e < events_.size(); ++e) {
    const Event ev = events_[e];
    if (ev.kind == Kind::Exit) {
      Exit(ev.pair);
      continue;
    }
    Pair* p = pairOf(ev);
    if (!p) continue;
    const Kind kindA = p->toldA ? Kind::Stay : Kind::Enter;
    p->toldA = true;
    if (cb_.canReceive(ev.pair.a)) cb_.deliver(kindA, ev.pair.a, ev.pair.b);
    p = pairOf(ev);
    if (!p) continue;
    const Kind kindB = p->toldB ? Kind::Stay : Kind::Enter;
    p->toldB = true;
    if (cb_.canReceive(ev.pair.b)) cb_.deliver(kindB, ev.pair.b, ev.pair.a);
  }
  events_.clear();
}

void TriggerLedger::Exit(const Pair& p) {
  if (p.toldA && cb_.canReceive(p.a)) cb_.deliver(Kind::Exit, p.a, p.b);
  if (p.toldB && cb_.canReceive(p.b)) cb_.deliver(Kind::Exit, p.b, p.a);
}

void TriggerLedger::Leave(const Component* c) {
  for (size_t i = 0; i < current_.size();) {
    if (current_[i].a == c || current_[i].b == c) {
      if (current_[i].toldA || current_[i].toldB) owed_.push_back(current_[i]);
      current_.erase(current_.begin() + static_cast<std::ptrdiff_t>(i));
      ++removals_;
    } else {
      ++i;
    }
  }
}

void TriggerLedger::Flush(const Component* c) { DeliverOwedNow(c); }

void TriggerLedger::DeliverOwedNow(const Component* only) {
  if (owed_.empty()) return;
  std::vector<Pair> due;
  for (size_t i = 0; i < owed_.size();) {
    if (!only || owed_[i].a == only || owed_[i].b == only) {
      due.push_back(owed_[i]);
      owed_.erase(owed_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (const Pair& p : due) Exit(p);
}

void TriggerLedger::Clear() {
  ++removals_;
  current_.clear();
  next_.clear();
  owed_.clear();
  events_.clear();
}

bool TriggerLedger::touching(const Component* a, const Component* b) const {
  for (const Pair& p : current_)
    if ((p.a == a && p.b == b) || (p.a == b && p.b == a)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Shapes and bodies

struct ShapeSpec {
  enum class Kind { Box, Sphere, Capsule, Cylinder, Cone, Slab, Upright };
  Kind kind = Kind::Box;
  Vector3 center;
  // Box, Cylinder: full size. Sphere: x = radius. Capsule, Upright: x = radius, y = height end to
  // end, z = skin (Upright). Cone: x = radius, y = height. Slab: x, z = size of the face.
  Vector3 dims;
  int axis = 1;
};

}  // namespace physics_detail

using physics_detail::ShapeSpec;

namespace {

// Bit for bit, so a NaN someone wrote is seen once rather than as a change every step.
static_assert(sizeof(Vector3) == 3 * sizeof(float));
bool Same(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }
bool Same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
// Every field, floats bit for bit: the description has no padding, so its bytes say it all.
static_assert(sizeof(ShapeSpec) == sizeof(ShapeSpec::Kind) + 2 * sizeof(Vector3) + sizeof(int));
bool Same(const ShapeSpec& a, const ShapeSpec& b) { return std::memcmp(&a, &b, sizeof(ShapeSpec)) == 0; }
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

btVector3 Bt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 Pt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// Shapes thinner than this would vanish in Bullet's margins.
constexpr float kMinDim = 1e-4f;
constexpr float kSlabHalfThickness = 0.05f;

// Turned about Y alone, so an upright capsule stays upright in the shape's own frame.
bool YawOnly(const Quaternion& q) { return (q * Vector3::up()).y >= 1 - 1e-6f; }

// A root's world pose is its local one, bit for bit: read so, it does not build the transform's
// matrix, which nothing here needs.
Vector3 WorldPosition(const Transform& t) { return t.parent() ? t.position() : t.localPosition(); }
Quaternion WorldRotation(const Transform& t) { return t.parent() ? t.rotation() : t.localRotation(); }

}  // namespace

namespace physics_detail {

struct alignas(64) Body {
  // How the fast paths see the shape: a box turned about Y only, or an upright capsule (a sphere
  // when its half segment is zero). Anything else goes through Bullet's narrow phase.
  enum class Form : uint8_t { Other, Box, Capsule };

  static constexpr uint32_t kNoSlot = UINT32_MAX;

  // A crowd's moves read their neighbours by the line: what gathering and a sweep past the body
  // read comes first, within one cache line; what a sync compares (and the step's pass over the
  // moving bodies), within the next two.
  Vector3 center;                    // world centre of the shape
  float capRadius = 0, capHalf = 0;  // spheres, capsules along Y, controllers (skin included)
  Form form = Form::Other;
  bool uprightCylinder = false;  // a cylinder standing on its axis: a cheap test can rule it out
  bool isController = false;     // as `controller`, beside the fields above
  uint32_t serial = 0;
  float lean = 0;      // an upright cylinder's axis's lean off vertical (the sine)
  Vector3 half;        // boxes, cylinders: half extents
  Quaternion inverse;  // the inverse of `orient`, for the tests in the shape's own frame
  uint32_t slot = kNoSlot;  // its box's place in the broadphase's packed table

  Collider* owner = nullptr;
  const Transform* xf = nullptr;  // the owner's
  ShapeSpec desc;
  CharacterController* controller = nullptr;
  Rigidbody* rigidbody = nullptr;
  Vector3 scale{NAN, NAN, NAN};
  Vector3 pos;
  Quaternion rot;
  Vector3 lo, hi;  // world box

  Quaternion orient;  // world rotation of the shape (identity for controllers)
  Vector3 offset;     // the shape's centre in the object's rotated frame, scaled
  bool heldBack = false;  // controllers: the last move was blocked sideways while standing
  float slopeSeen = NAN, minUp = 0;  // controllers: the slope limit last seen, and what it allows
  // Grid membership.
  int cx0 = 0, cz0 = 0, cx1 = -1, cz1 = -1;
  bool big = false, inGrid = false;
  uint8_t grid = 0;  // which of the broadphase's grids holds it
  std::unique_ptr<btConvexShape> shape;
  btCollisionObject object;

  bool trigger() const { return owner->isTrigger && !controller; }
  bool moving() const { return controller || rigidbody; }
  static void Attach(Collider& c, Body* b) { c.body_ = b; }
};

}  // namespace physics_detail

using physics_detail::Body;
using physics_detail::TriggerLedger;

namespace {

// ---- Closed-form geometry for the common pairs ----------------------------------------------

struct Hit {
  float t = INFINITY;  // along the motion, 0..1
  Vector3 normal;      // from the obstacle towards the mover
  Vector3 point;       // on the obstacle
};

// The segment p + t d (t in 0..1) against the capsule a-b of radius r; the hit's point is the
// nearest point of the core segment a-b. A start already within the capsule counts as a hit at 0
// only when moving further in.
bool RayCapsule(const Vector3& p, const Vector3& d, const Vector3& a, const Vector3& b, float r, Hit& out) {
  const Vector3 ba = b - a, oa = p - a;
  const float baba = Vector3::Dot(ba, ba);
  const float along = baba > 0 ? Vector3::Dot(oa, ba) / baba : 0;
  const float s = along < 0 ? 0 : (along > 1 ? 1 : along);  // as Mathf::Clamp01, NaN through
  const Vector3 near = a + ba * s;
  const Vector3 off = p - near;
  const float dist2 = off.sqrMagnitude();
  if (dist2 < r * r) {
    Vector3 n = dist2 > 1e-14f ? off / std::sqrt(dist2) : Vector3::up();
    if (Vector3::Dot(d, n) >= 0) return false;
    out = {0, n, near};
    return true;
  }
  float best = INFINITY;
  Vector3 bestAxis;
  if (baba > 0) {
    // The side: |(oa + t d) x ba|^2 = r^2 |ba|^2, within the segment's span.
    const float bard = Vector3::Dot(ba, d), baoa = Vector3::Dot(ba, oa);
    const float A = baba * Vector3::Dot(d, d) - bard * bard;
    const float B = baba * Vector3::Dot(oa, d) - baoa * bard;
    const float C = baba * Vector3::Dot(oa, oa) - baoa * baoa - r * r * baba;
    const float h = B * B - A * C;
    if (A > 1e-12f && h >= 0) {
      const float t = (-B - std::sqrt(h)) / A;
      const float y = baoa + t * bard;
      if (t >= 0 && t <= 1 && y > 0 && y < baba) {
        best = t;
        bestAxis = a + ba * (y / baba);
      }
    }
  }
  // The round ends.
  for (const Vector3& c : {a, b}) {
    const Vector3 oc = p - c;
    const float A = Vector3::Dot(d, d), B = Vector3::Dot(oc, d), C = Vector3::Dot(oc, oc) - r * r;
    const float h = B * B - A * C;
    if (A <= 0 || h < 0) continue;
    const float t = (-B - std::sqrt(h)) / A;
    if (t >= 0 && t <= 1 && t < best) {
      best = t;
      bestAxis = c;
    }
    if (baba == 0) break;
  }
  if (best > 1) return false;
  const Vector3 at = p + d * best;
  out = {best, (at - bestAxis).normalized(), bestAxis};
  return true;
}

// The segment p + t d against the box of half extents e grown by r (rounded edges and corners),
// in the box's own frame; after Ericson, Real-Time Collision Detection 5.5.7.
bool RayRoundedBox(const Vector3& p, const Vector3& d, const Vector3& e, float r, Hit& out) {
  const float pp[3] = {p.x, p.y, p.z}, dd[3] = {d.x, d.y, d.z}, ee[3] = {e.x, e.y, e.z};
  // Starting within reach of the box: a hit at 0 only when moving further in.
  {
    float q[3], off2 = 0;
    for (int i = 0; i < 3; ++i) {
      q[i] = std::clamp(pp[i], -ee[i], ee[i]);
      off2 += (pp[i] - q[i]) * (pp[i] - q[i]);
    }
    if (off2 < r * r) {
      Vector3 n;
      if (off2 > 1e-14f) {
        n = (p - Vector3(q[0], q[1], q[2])) / std::sqrt(off2);
      } else {  // inside the box itself: out through the nearest face
        int axis = 0;
        float least = INFINITY;
        for (int i = 0; i < 3; ++i)
          if (ee[i] - std::fabs(pp[i]) < least) {
            least = ee[i] - std::fabs(pp[i]);
            axis = i;
          }
        float nn[3] = {0, 0, 0};
        nn[axis] = pp[axis] >= 0 ? 1.0f : -1.0f;
        n = {nn[0], nn[1], nn[2]};
      }
      if (Vector3::Dot(d, n) >= 0) return false;
      out = {0, n, Vector3(q[0], q[1], q[2])};
      return true;
    }
  }
  // Slabs of the box grown by r.
  float tmin = 0, tmax = 1;
  int enterAxis = -1;
  for (int i = 0; i < 3; ++i) {
    const float lo = -ee[i] - r, hi = ee[i] + r;
    if (std::fabs(dd[i]) < 1e-12f) {
      if (pp[i] < lo || pp[i] > hi) return false;
      continue;
    }
    float t1 = (lo - pp[i]) / dd[i], t2 = (hi - pp[i]) / dd[i];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 >= tmin) {  // on the surface and moving in counts as entering now
      tmin = t1;
      enterAxis = i;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  // Starting inside the grown box but clear of the box itself: in the gap the rounding leaves at
  // an edge or corner, from where only that rounding can be met.
  const Vector3 at = enterAxis < 0 ? p : p + d * tmin;
  const float aa[3] = {at.x, at.y, at.z};
  int u = 0, v = 0;
  for (int i = 0; i < 3; ++i) {
    if (aa[i] < -ee[i]) u |= 1 << i;
    if (aa[i] > ee[i]) v |= 1 << i;
  }
  const int m = u | v;
  auto corner = [&](int bits) {
    return Vector3(bits & 1 ? e.x : -e.x, bits & 2 ? e.y : -e.y, bits & 4 ? e.z : -e.z);
  };
  if (r <= 0 || (m & (m - 1)) == 0) {  // a face (a sharp box has nothing else)
    if (enterAxis < 0) return false;
    float nn[3] = {0, 0, 0};
    nn[enterAxis] = dd[enterAxis] < 0 ? 1.0f : -1.0f;
    const Vector3 n{nn[0], nn[1], nn[2]};
    out = {tmin, n, at - n * r};
    return true;
  }
  if (m == 7) {  // a corner: the three edges that meet there
    Hit best, h;
    for (int axis : {1, 2, 4})
      if (RayCapsule(p, d, corner(v), corner(v ^ axis), r, h) && h.t < best.t) best = h;
    if (best.t > 1) return false;
    out = best;
    return true;
  }
  return RayCapsule(p, d, corner(u ^ 7), corner(v), r, out);  // an edge
}

// Distance from an upright segment (centre c, half length h) to a box in its own frame.
float SegmentBoxDistance2(const Vector3& c, float h, const Vector3& e) {
  const float dx = std::max(std::fabs(c.x) - e.x, 0.0f);
  const float dz = std::max(std::fabs(c.z) - e.z, 0.0f);
  const float dy = std::max({0.0f, -e.y - (c.y + h), (c.y - h) - e.y});
  return dx * dx + dy * dy + dz * dz;
}

// Whether the path p + t d (t in 0..1) stays further than `reach` across from the upright axis
// through c, seen from above. No point of the path then comes within `reach` of anything on that
// axis either, which rules a capsule or cylinder standing there out of a sweep.
bool ApartAcross(const Vector3& p, const Vector3& d, const Vector3& c, float reach) {
  const float fx = c.x - p.x, fz = c.z - p.z;
  const float dd = d.x * d.x + d.z * d.z;
  const float s = dd > 0 ? std::clamp((fx * d.x + fz * d.z) / dd, 0.0f, 1.0f) : 0.0f;
  const float ox = fx - d.x * s, oz = fz - d.z * s;
  return ox * ox + oz * oz > reach * reach;
}

// Whether an upright capsule (half segment h, radius r) swept from p by d stays too far from a
// standing cylinder (centre c, radius rc, half height hc, its axis leaning off vertical by the
// sine `lean`) for Bullet's cast to call it a touch: the cast only stops once within a
// millimetre of the surface, and never finds the shapes nearer than they are. The slack covers
// the lean and rounding. Apart along Y, or apart across where the path comes nearest the axis,
// rules the pair out without the narrow phase.
bool ClearOfUprightCylinder(const Vector3& p, const Vector3& d, float h, float r, const Vector3& c, float rc, float hc,
                            float lean) {
  const float slack = 1.5e-3f + (rc + hc) * lean;
  const float bottom = std::min(p.y, p.y + d.y) - h - r, top = std::max(p.y, p.y + d.y) + h + r;
  if (bottom > c.y + hc + slack || top < c.y - hc - slack) return true;
  return ApartAcross(p, d, c, rc + r + slack);
}

// ---- Uniform grids over XZ for every query ---------------------------------------------------

// Cells map onto a fixed square table of buckets by their coordinates' low bits: neighbouring
// cells never share a bucket, and cells a whole table apart (far outside the town) only cost a
// box test.
class Grid {
 public:
  static constexpr int kBigCells = 16;       // a body spanning more cells lives in a list of its own
  static constexpr int kMaxQueryCells = 64;  // a query spanning more walks every body instead

  // `side` buckets along each axis, a power of two.
  Grid(float cell, uint32_t side)
      : inverseCell_(1.0f / cell), mask_(side - 1), shift_(uint32_t(std::countr_zero(side))), buckets_(side * side) {}

  void Place(Body& b) {
    const int x0 = Cell(b.lo.x), z0 = Cell(b.lo.z), x1 = Cell(b.hi.x), z1 = Cell(b.hi.z);
    const bool big = int64_t(x1 - x0 + 1) * (z1 - z0 + 1) > kBigCells;
    if (b.inGrid && big == b.big && (big || (x0 == b.cx0 && z0 == b.cz0 && x1 == b.cx1 && z1 == b.cz1))) return;
    Remove(b);
    b.inGrid = true;
    b.big = big;
    b.cx0 = x0;
    b.cz0 = z0;
    b.cx1 = x1;
    b.cz1 = z1;
    if (big) {
      big_.push_back(b.slot);
      return;
    }
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) {
        std::vector<uint32_t>& bucket = buckets_[Bucket(x, z)];
        if (std::find(bucket.begin(), bucket.end(), b.slot) == bucket.end()) bucket.push_back(b.slot);
      }
  }

  void Remove(Body& b) {
    if (!b.inGrid) return;
    b.inGrid = false;
    if (b.big) {
      std::erase(big_, b.slot);
      return;
    }
    for (int x = b.cx0; x <= b.cx1; ++x)
      for (int z = b.cz0; z <= b.cz1; ++z) std::erase(buckets_[Bucket(x, z)], b.slot);
  }

  // The slot of every body of this grid in the cells lo..hi touches (a body spanning several
  // cells once per cell); false when the query is too wide for the cells.
  template <typename F>
  bool Query(const Vector3& lo, const Vector3& hi, F& consider) const {
    const int x0 = Cell(lo.x), z0 = Cell(lo.z), x1 = Cell(hi.x), z1 = Cell(hi.z);
    if (int64_t(x1 - x0 + 1) * (z1 - z0 + 1) > kMaxQueryCells) return false;
    for (uint32_t b : big_) consider(b);
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z)
        for (uint32_t b : buckets_[Bucket(x, z)]) consider(b);
    return true;
  }

 private:
  // Rounds down without a call to floor: shifted positive, truncation is rounding down. Monotonic,
  // which is all the queries need to meet the bodies they overlap.
  int Cell(float v) const {
    constexpr double kShift = 1 << 24;
    return static_cast<int>(std::clamp(double(v) * inverseCell_, -1e6, 1e6) + kShift) - (1 << 24);
  }
  uint32_t Bucket(int x, int z) const { return ((uint32_t(x) & mask_) << shift_) | (uint32_t(z) & mask_); }

  float inverseCell_;
  uint32_t mask_, shift_;
  std::vector<std::vector<uint32_t>> buckets_;
  std::vector<uint32_t> big_;
};

// Four grids: the fixed scenery (houses, fences, lawns: big and few) in coarse cells, what moves
// (characters, pets, bodies) in cells about a character's size, and the trigger volumes on their
// own, those that stand still in coarse cells and those that move in small ones. A crowd then
// costs each move only its close neighbours however full the town gets, and the step's trigger
// pass looks at the few volumes rather than at the crowd.
//
// The cells hold slots of a packed table of the bodies' boxes, so a query reads a few small
// neighbouring records rather than one scattered body per visit; only a body whose box overlaps
// is touched itself.
class Broadphase {
 public:
  enum Want : int { kSolid = 1, kTriggers = 2, kAll = 3 };

  void Place(Body& b) {
    if (b.slot == Body::kNoSlot) Claim(b);
    Box& box = boxes_[b.slot];
    box.lo = b.lo;
    box.hi = b.hi;
    const Kind kind = KindOf(b);
    if (b.inGrid && b.grid != kind) grids_[b.grid].Remove(b);
    b.grid = kind;
    grids_[kind].Place(b);
  }
  // For good: the body is leaving the world.
  void Remove(Body& b) {
    grids_[b.grid].Remove(b);
    if (b.slot == Body::kNoSlot) return;
    bodies_[b.slot] = nullptr;
    free_.push_back(b.slot);
    b.slot = Body::kNoSlot;
  }
  // A collider turned into a trigger, or a body given a rigidbody, moves to the grid it now
  // belongs in.
  void Refile(Body& b) {
    if (b.inGrid && b.grid != KindOf(b)) Place(b);
  }

  // Every body of the wanted kinds whose box overlaps lo..hi, each once, in the order of the
  // cells (big bodies first); `all` (in enable order) for a query too wide for the cells.
  template <typename F>
  void Query(const Vector3& lo, const Vector3& hi, const std::vector<Body*>& all, int want, F&& visit) {
    const uint32_t stamp = ++stamp_;
    auto consider = [&](uint32_t slot) {
      Box& b = boxes_[slot];
      if (b.stamp == stamp) return;
      b.stamp = stamp;
      if (b.lo.x <= hi.x && b.hi.x >= lo.x && b.lo.y <= hi.y && b.hi.y >= lo.y && b.lo.z <= hi.z && b.hi.z >= lo.z) {
        if constexpr (std::is_invocable_v<F, Body*, const Vector3&, const Vector3&>)
          visit(bodies_[slot], b.lo, b.hi);  // the box as read here, sparing the body's own
        else
          visit(bodies_[slot]);
      }
    };
    bool narrow = true;
    if (want & kSolid) narrow = grids_[kScenery].Query(lo, hi, consider) && grids_[kMovers].Query(lo, hi, consider);
    if (narrow && (want & kTriggers))
      narrow = grids_[kVolumes].Query(lo, hi, consider) && grids_[kMovingVolumes].Query(lo, hi, consider);
    if (narrow) return;
    for (Body* b : all)  // too wide for the cells: what is left, once
      if (b->slot != Body::kNoSlot) consider(b->slot);
  }

 private:
  enum Kind : uint8_t { kScenery, kMovers, kVolumes, kMovingVolumes };
  static Kind KindOf(const Body& b) {
    if (b.trigger()) return b.moving() ? kMovingVolumes : kVolumes;
    return b.moving() ? kMovers : kScenery;
  }

  struct Box {
    Vector3 lo, hi;
    uint32_t stamp = 0;  // the last query that met it
  };

  void Claim(Body& b) {
    if (free_.empty()) {
      b.slot = static_cast<uint32_t>(boxes_.size());
      boxes_.emplace_back();
      bodies_.push_back(&b);
      return;
    }
    b.slot = free_.back();
    free_.pop_back();
    bodies_[b.slot] = &b;
  }

  // A bucket repeats 256 m, 128 m, 256 m and 128 m away. The volumes that walk with a crowd
  // (the characters' own trigger spheres) have small cells of their own, like the movers.
  Grid grids_[4] = {{8.0f, 32}, {2.0f, 64}, {8.0f, 32}, {2.0f, 64}};
  std::vector<Box> boxes_;      // by slot
  std::vector<Body*> bodies_;   // by slot; null for a free one
  std::vector<uint32_t> free_;  // slots to reuse
  uint32_t stamp_ = 0;
};

// ---- Shapes ---------------------------------------------------------------------------------

Rigidbody* FindRigidbody(const Collider& c, const Rigidbody* leaving) {
  for (const Transform* t = &c.transform(); t; t = t->parent())
    for (const auto& comp : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
        if (rb != leaving && !rb->destroyed() && rb->enabled()) return rb;
  return nullptr;
}

// Builds the Bullet shape for a description at a scale, and the sizes the fast paths use;
// nullptr (and the reason) for nonsense.
std::unique_ptr<btConvexShape> BuildShape(const ShapeSpec& s, const Vector3& lossy, Body& b, std::string& why) {
  const Vector3 k{std::fabs(lossy.x), std::fabs(lossy.y), std::fabs(lossy.z)};
  if (!Finite(s.center) || !Finite(s.dims) || !Finite(k)) {
    why = "its size, centre or scale is not a finite number";
    return nullptr;
  }
  auto clampDim = [](float v) { return std::max(v, kMinDim); };
  b.offset = Vector3::Scale(s.center, k);
  b.capRadius = b.capHalf = 0;
  b.half = Vector3::zero();
  switch (s.kind) {
    case ShapeSpec::Kind::Box: {
      const Vector3 h = Vector3::Scale(s.dims, k) * 0.5f;
      if (h.x < 0 || h.y < 0 || h.z < 0) break;
      b.half = {clampDim(h.x), clampDim(h.y), clampDim(h.z)};
      auto box = std::make_unique<btBoxShape>(Bt(b.half));
      box->setMargin(std::min(0.02f, std::min({b.half.x, b.half.y, b.half.z}) * 0.5f));
      return box;
    }
    case ShapeSpec::Kind::Slab: {
      b.half = {clampDim(s.dims.x * 0.5f * k.x), kSlabHalfThickness, clampDim(s.dims.z * 0.5f * k.z)};
      b.offset = Vector3::Scale(s.center, k) + Vector3(0, -kSlabHalfThickness, 0);  // solid just below the face
      auto box = std::make_unique<btBoxShape>(Bt(b.half));
      box->setMargin(0.02f);
      return box;
    }
    case ShapeSpec::Kind::Sphere: {
      if (s.dims.x < 0) break;
      b.capRadius = clampDim(s.dims.x * std::max({k.x, k.y, k.z}));
      return std::make_unique<btSphereShape>(b.capRadius);
    }
    case ShapeSpec::Kind::Capsule: {
      if (s.dims.x < 0 || s.dims.y < 0 || s.axis < 0 || s.axis > 2) break;
      const float along = s.axis == 0 ? k.x : s.axis == 1 ? k.y : k.z;
      const float across = s.axis == 0 ? std::max(k.y, k.z) : s.axis == 1 ? std::max(k.x, k.z) : std::max(k.x, k.y);
      const float r = clampDim(s.dims.x * across);
      const float segment = std::max(0.0f, s.dims.y * along - 2 * r);
      b.capRadius = r;
      b.capHalf = segment * 0.5f;
      if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(r, segment);
      if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, segment);
      return std::make_unique<btCapsuleShape>(r, segment);
    }
    case ShapeSpec::Kind::Upright: {
      if (s.dims.x <= 0 || s.dims.y < 0 || s.dims.z < 0) break;
      // Always upright whatever the object's rotation; the skin is part of the solid so other
      // movers and trigger volumes see the same shell the mover keeps clear with. The skin
      // widens the shell but does not lengthen it: the feet rest on the ground, not a skin above.
      const float r = s.dims.x * std::max(k.x, k.z);
      const float total = std::max(s.dims.y * k.y, 2 * r);
      b.capRadius = r + s.dims.z;
      b.capHalf = std::max(0.5f * total - b.capRadius, 0.0f);
      return std::make_unique<btCapsuleShape>(b.capRadius, 2 * b.capHalf);
    }
    case ShapeSpec::Kind::Cylinder: {
      const Vector3 h = Vector3::Scale(s.dims, k) * 0.5f;
      if (h.x < 0 || h.y < 0 || h.z < 0) break;
      b.half = {clampDim(h.x), clampDim(h.y), clampDim(h.z)};
      auto cyl = std::make_unique<btCylinderShape>(Bt(b.half));
      cyl->setMargin(std::min(0.02f, std::min({h.x, h.y}) * 0.5f + kMinDim));
      return cyl;
    }
    case ShapeSpec::Kind::Cone: {
      if (s.dims.x < 0 || s.dims.y < 0) break;
      // A cone's margin grows it outward (boxes take theirs from inside): keep it thin and take
      // it off the height so tip and base stay where the mesh has them.
      constexpr float kConeMargin = 0.001f;
      auto cone = std::make_unique<btConeShape>(clampDim(s.dims.x * std::max(k.x, k.z) - kConeMargin),
                                                clampDim(s.dims.y * k.y - 2 * kConeMargin));
      cone->setMargin(kConeMargin);
      return cone;
    }
  }
  why = "its size is negative";
  return nullptr;
}

// ---- Bullet callbacks for the shapes the fast paths do not cover -----------------------------

struct CastCallback : btCollisionWorld::ConvexResultCallback {
  btVector3 normal{0, 0, 0}, point{0, 0, 0};
  bool hit = false;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    hit = true;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  // The default sub-simplex cast stops up to a centimetre short of the surface; GJK gets within a millimetre.
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  bool hit = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() <= 0) hit = true;
    return 0;
  }
};

// ---- Trigger delivery -----------------------------------------------------------------------

void DeliverTrigger(TriggerLedger::Kind kind, Component* self, Component* other) {
  physics_detail::DeliverTriggerEvent(
      kind, *static_cast<Collider*>(self), *static_cast<Collider*>(other),
      {&Component::OnTriggerEnter, &Component::OnTriggerStay, &Component::OnTriggerExit, false});
}

bool CanReceive(const Component* c) {
  return physics_detail::CanReceiveTrigger(*c, static_cast<const Collider*>(c)->body() != nullptr);
}

// ---- The world ------------------------------------------------------------------------------

struct SweepHit {
  bool hit = false;
  float fraction = 1;
  Vector3 normal;
  Vector3 point;
  const Body* body = nullptr;
};

bool g_bulletOnly = false;  // tests: every narrow phase through Bullet

// One collision world for the app. Colliders join it when enabled and leave when disabled.
// Bullet supplies the shapes and the narrow phase for the uncommon ones; the grid and the
// closed-form tests above carry the mover, the trigger volumes and the rays.
class World : public FrameSystem {
 public:
  static World& Get() {
    // Never destroyed: colliders of scenes torn down at exit may still leave it.
    static World* world = new World();
    return *world;
  }

  World() : config_(PoolSizes()), dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {
    Scene::AddSystem(this);
  }

  // --- Membership ---

  void Add(Collider& c) {
    if (c.body()) return;
    auto b = std::make_unique<Body>();
    b->owner = &c;
    b->xf = &c.transform();
    b->controller = dynamic_cast<CharacterController*>(&c);
    b->isController = b->controller != nullptr;
    c.Describe(b->desc);
    b->scale = c.transform().lossyScale();
    std::string why;
    b->shape = BuildShape(b->desc, b->scale, *b, why);
    if (!b->shape) {
      Log::Error("collider on '" + c.gameObject().Path() + "' is left out of physics: " + why);
      return;
    }
    b->serial = nextSerial_++;
    b->object.setUserPointer(b.get());
    b->object.setCollisionShape(b->shape.get());
    b->object.setWorldTransform(btTransform::getIdentity());
    b->pos = c.transform().position();
    b->rot = c.transform().rotation();
    Body* raw = b.release();
    Body::Attach(c, raw);
    SetRigidbody(*raw, FindRigidbody(c, nullptr));
    bodies_.push_back(raw);
    ++bodiesOn_[&c.gameObject()];
    Place(*raw);
  }

  void Remove(Collider& c) {
    Body* b = c.body();
    if (!b) return;
    ledger_.Leave(&c);
    grid_.Remove(*b);
    // In enable order, which is serial order.
    const auto at = std::lower_bound(bodies_.begin(), bodies_.end(), b->serial,
                                     [](const Body* x, uint32_t serial) { return x->serial < serial; });
    if (at != bodies_.end() && *at == b) bodies_.erase(at);
    if (auto it = bodiesOn_.find(&c.gameObject()); it != bodiesOn_.end() && --it->second == 0) bodiesOn_.erase(it);
    SetRigidbody(*b, nullptr);
    Body::Attach(c, nullptr);
    delete b;
  }

  void Flush(Collider& c) { ledger_.Flush(&c); }

  void RigidbodyChanged(Rigidbody& rb, bool joining) {
    if (joining) {
      if (std::find(rigidbodies_.begin(), rigidbodies_.end(), &rb) == rigidbodies_.end()) rigidbodies_.push_back(&rb);
    } else {
      std::erase(rigidbodies_, &rb);
    }
    // The colliders under the body's object, found by walking down from it rather than up from
    // every collider of the world; a collider that kept this body though moved out from under it
    // since is looked for among all of them.
    const Rigidbody* leaving = joining ? nullptr : &rb;
    const auto heldBefore = heldBy_.find(&rb);
    const size_t before = heldBefore == heldBy_.end() ? 0 : static_cast<size_t>(heldBefore->second);
    size_t held = 0;
    std::vector<const Transform*>& todo = walk_;
    todo.assign(1, &rb.transform());
    while (!todo.empty()) {
      const Transform* t = todo.back();
      todo.pop_back();
      for (const auto& comp : t->gameObject().components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->body()) {
          Body* b = c->body();
          held += b->rigidbody == &rb;
          SetRigidbody(*b, FindRigidbody(*c, leaving));
        }
      for (const Transform* child : t->children()) todo.push_back(child);
    }
    if (before > held)
      for (Body* b : bodies_)
        if (b->rigidbody == &rb) SetRigidbody(*b, FindRigidbody(*b->owner, leaving));
  }

  // Every write of a body's rigidbody goes through here, so each rigidbody knows how many hold it.
  void SetRigidbody(Body& b, Rigidbody* rb) {
    if (b.rigidbody == rb) return;
    if (b.rigidbody)
      if (auto it = heldBy_.find(b.rigidbody); it != heldBy_.end() && --it->second == 0) heldBy_.erase(it);
    b.rigidbody = rb;
    if (rb) ++heldBy_[rb];
  }

  // --- Keeping up with transforms ---

  void SyncBody(Body& b) {
    const Transform& t = *b.xf;
    ShapeSpec desc;
    if (b.controller)
      b.controller->CharacterController::Describe(desc);  // without reading the component's table
    else
      b.owner->Describe(desc);
    const Vector3 scale = t.parent() ? t.lossyScale() : t.localScale();  // a root's, as it is
    bool changed = false;
    if (!Same(desc, b.desc) || !Same(scale, b.scale)) {
      const ShapeSpec oldSpec = b.desc;
      const Vector3 oldScale = b.scale;
      std::string why;
      auto shape = BuildShape(desc, scale, b, why);
      // Taken as seen either way, so a bad size is reported once rather than every step.
      b.desc = desc;
      b.scale = scale;
      if (shape) {
        b.shape = std::move(shape);
        b.object.setCollisionShape(b.shape.get());
        changed = true;
      } else {
        Log::Error("collider on '" + b.owner->gameObject().Path() + "' keeps its old shape: " + why);
        std::string ignored;
        BuildShape(oldSpec, oldScale, b, ignored);  // back to the sizes of the shape it keeps
      }
    }
    const Vector3 pos = WorldPosition(t);
    const Quaternion rot = WorldRotation(t);
    if (changed || !Same(pos, b.pos) || !Same(rot, b.rot)) {
      b.pos = pos;
      b.rot = rot;
      Place(b);
    }
  }

  // After a controller's own move, synced just before it: only its position can have changed.
  void SyncMoved(Body& b) {
    const Vector3 pos = WorldPosition(*b.xf);
    if (Same(pos, b.pos)) return;
    b.pos = pos;
    Place(b);
  }

  void SyncAll() {
    for (size_t i = 0; i < bodies_.size(); ++i) {
      SyncBody(*bodies_[i]);
      grid_.Refile(*bodies_[i]);
    }
    syncedFrame_ = Time::frameCount();
  }

  void SyncOncePerFrame() {
    if (syncedFrame_ != Time::frameCount()) SyncAll();
  }

  // --- Queries ---

  // The solid bodies whose boxes overlap one box, with their boxes, gathered once for the few
  // sweeps of a mover's move that all stay inside it; those its sweeps never stop at (itself, a
  // trigger, a collider of its own rigidbody) are left out here rather than at every sweep.
  struct Near {
    Vector3 lo, hi;
    Body* body;
  };
  struct Gathered {
    Vector3 lo, hi;
    const Body* mover = nullptr;
    std::vector<Near> bodies;
  };

  static bool PassesThrough(const Body& m, const Body& o) {
    // As o.trigger(), without reaching into a controller's component: it is never a trigger.
    return &o == &m || (!o.isController && o.owner->isTrigger) || (m.rigidbody && o.rigidbody == m.rigidbody);
  }

  void Gather(const Body& m, const Vector3& lo, const Vector3& hi, Gathered& g) {
    g.lo = lo;
    g.hi = hi;
    g.mover = &m;
    g.bodies.clear();
    grid_.Query(lo, hi, bodies_, Broadphase::kSolid, [&](Body* o, const Vector3& oLo, const Vector3& oHi) {
      if (!PassesThrough(m, *o)) g.bodies.push_back({oLo, oHi, o});
    });
  }

  // The mover's capsule from `from` to `to` (centres): the nearest solid in the way. With `near`
  // gathered around the sweep, the grids are not asked again: the bodies whose boxes meet the
  // sweep's are the same, and which one is nearest does not depend on the order they come in.
  SweepHit SweepMover(const Body& m, const Vector3& from, const Vector3& to, const Gathered* near = nullptr) {
    SweepHit out;
    const Vector3 d = to - from;
    if (d.sqrMagnitude() < 1e-14f) return out;
    const Vector3 reach{m.capRadius, m.capHalf + m.capRadius, m.capRadius};
    const Vector3 lo{std::min(from.x, to.x) - reach.x, std::min(from.y, to.y) - reach.y, std::min(from.z, to.z) - reach.z};
    const Vector3 hi{std::max(from.x, to.x) + reach.x, std::max(from.y, to.y) + reach.y, std::max(from.z, to.z) + reach.z};
    btTransform fromT, toT;  // for Bullet's casts
    bool bulletReady = false;
    auto test = [&](Body* o) {
      Hit h;
      bool hit = false;
      if (!g_bulletOnly && o->form == Body::Form::Box) {
        const Quaternion& inv = o->inverse;
        Vector3 e = o->half;
        e.y += m.capHalf;  // the upright segment swept over the box: the box grows along Y
        if (RayRoundedBox(inv * (from - o->center), inv * d, e, m.capRadius, h)) {
          hit = true;
          h.normal = o->orient * h.normal;
          Vector3 local = h.point;
          local.y = std::clamp(local.y, -o->half.y, o->half.y);
          h.point = o->center + o->orient * local;
        }
      } else if (!g_bulletOnly && o->form == Body::Form::Capsule) {
        const Vector3 axis{0, o->capHalf + m.capHalf, 0};
        const float r = o->capRadius + m.capRadius;
        // Most neighbours in a crowd pass by well clear; the closed form then cannot find a hit
        // (a millimetre is far beyond its rounding), so it is spared.
        if (ApartAcross(from, d, o->center, r + 1e-3f)) return;
        if (RayCapsule(from, d, o->center - axis, o->center + axis, r, h)) {
          hit = true;
          // From the grown capsule's core back to the obstacle's own surface.
          Vector3 core = h.point;
          core.y = std::clamp(core.y, o->center.y - o->capHalf, o->center.y + o->capHalf);
          h.point = core + h.normal * o->capRadius;
        }
      } else {
        if (!g_bulletOnly && o->uprightCylinder &&
            ClearOfUprightCylinder(from, d, m.capHalf, m.capRadius, o->center, std::max(o->half.x, o->half.z),
                                   o->half.y, o->lean))
          return;
        if (!bulletReady) {
          fromT.setIdentity();
          toT.setIdentity();
          fromT.setOrigin(Bt(from));
          toT.setOrigin(Bt(to));
          bulletReady = true;
        }
        CastCallback cb;
        btCollisionWorld::objectQuerySingle(m.shape.get(), fromT, toT, &o->object, o->shape.get(),
                                            o->object.getWorldTransform(), cb, 0);
        if (cb.hit) {
          hit = true;
          h.t = cb.m_closestHitFraction;
          h.normal = Pt(cb.normal).normalized();
          if (Vector3::Dot(h.normal, d) > 0) h.normal = -h.normal;
          h.point = Pt(cb.point);
        }
      }
      if (!hit || h.t > 1) return;
      if (!out.hit || h.t < out.fraction || (h.t == out.fraction && o->serial < out.body->serial))
        out = {true, std::max(h.t, 0.0f), h.normal, h.point, o};
    };
    if (near && near->mover == &m && near->lo.x <= lo.x && near->lo.y <= lo.y && near->lo.z <= lo.z &&
        near->hi.x >= hi.x && near->hi.y >= hi.y && near->hi.z >= hi.z) {
      for (const Near& n : near->bodies)
        if (n.lo.x <= hi.x && n.hi.x >= lo.x && n.lo.y <= hi.y && n.hi.y >= lo.y && n.lo.z <= hi.z && n.hi.z >= lo.z)
          test(n.body);
    } else {
      grid_.Query(lo, hi, bodies_, Broadphase::kSolid, [&](Body* o) {
        if (!PassesThrough(m, *o)) test(o);
      });
    }
    return out;
  }

  // Any convex body's shape moved by `motion`, through Bullet (bodies that fall on their own).
  SweepHit SweepShape(const Body& m, const Vector3& motion) {
    SweepHit out;
    btTransform fromT = m.object.getWorldTransform(), toT = fromT;
    toT.setOrigin(fromT.getOrigin() + Bt(motion));
    btVector3 lo0, hi0, lo1, hi1;
    m.shape->getAabb(fromT, lo0, hi0);
    m.shape->getAabb(toT, lo1, hi1);
    lo0.setMin(lo1);
    hi0.setMax(hi1);
    grid_.Query(Pt(lo0), Pt(hi0), bodies_, Broadphase::kSolid, [&](Body* o) {
      if (o == &m || o->trigger() || (m.rigidbody && o->rigidbody == m.rigidbody)) return;
      CastCallback cb;
      cb.m_closestHitFraction = out.fraction;
      btCollisionWorld::objectQuerySingle(m.shape.get(), fromT, toT, &o->object, o->shape.get(),
                                          o->object.getWorldTransform(), cb, 0);
      if (!cb.hit || cb.m_closestHitFraction >= out.fraction) return;
      Vector3 n = Pt(cb.normal).normalized();
      if (Vector3::Dot(n, motion) > 0) n = -n;
      out = {true, cb.m_closestHitFraction, n, Pt(cb.point), o};
    });
    return out;
  }

  bool Ray(const Vector3& from, const Vector3& to, bool triggers, const Body* self, RaycastHit* hit) {
    const Vector3 d = to - from;
    const float length = d.magnitude();
    if (length <= 0) return false;
    const Vector3 lo{std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z)};
    const Vector3 hi{std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z)};
    float best = INFINITY;
    Vector3 bestNormal;
    const Body* bestBody = nullptr;
    grid_.Query(lo, hi, bodies_, triggers ? Broadphase::kAll : Broadphase::kSolid, [&](Body* o) {
      if (o == self || (o->trigger() && !triggers)) return;
      Hit h;
      bool found = false;
      if (!g_bulletOnly && (o->form == Body::Form::Box || o->form == Body::Form::Capsule)) {
        // A ray that starts inside a shape does not see it.
        if (o->form == Body::Form::Box) {
          const Quaternion& inv = o->inverse;
          const Vector3 p = inv * (from - o->center);
          if (std::fabs(p.x) > o->half.x || std::fabs(p.y) > o->half.y || std::fabs(p.z) > o->half.z)
            found = RayRoundedBox(p, inv * d, o->half, 0, h) && h.t > 0;
          if (found) h.normal = o->orient * h.normal;
        } else {
          const Vector3 axis{0, o->capHalf, 0};
          found = RayCapsule(from, d, o->center - axis, o->center + axis, o->capRadius, h) && h.t > 0;
        }
      } else {
        btTransform a, b;
        a.setIdentity();
        b.setIdentity();
        a.setOrigin(Bt(from));
        b.setOrigin(Bt(to));
        RayCallback cb(Bt(from), Bt(to));
        btCollisionWorld::rayTestSingle(a, b, &o->object, o->shape.get(), o->object.getWorldTransform(), cb);
        if (cb.hasHit()) {
          found = true;
          h.t = cb.m_closestHitFraction;
          h.normal = Pt(cb.m_hitNormalWorld).normalized();
        }
      }
      if (!found) return;
      if (h.t < best || (h.t == best && bestBody && o->serial < bestBody->serial)) {
        best = h.t;
        bestNormal = h.normal;
        bestBody = o;
      }
    });
    if (!bestBody) return false;
    if (hit) {
      hit->point = from + d * best;
      hit->normal = bestNormal;
      hit->distance = length * best;
      hit->collider = bestBody->owner;
    }
    return true;
  }

  std::vector<Collider*> Overlap(const Vector3& center, float radius, bool triggers) {
    std::vector<Body*> found;
    const Vector3 r{radius, radius, radius};
    grid_.Query(center - r, center + r, bodies_, triggers ? Broadphase::kAll : Broadphase::kSolid, [&](Body* o) {
      if (o->trigger() && !triggers) return;
      if (Touching(*o, center, radius)) found.push_back(o);
    });
    std::sort(found.begin(), found.end(), [](const Body* a, const Body* b) { return a->serial < b->serial; });
    std::vector<Collider*> out;
    for (Body* b : found) out.push_back(b->owner);
    return out;
  }

  size_t size() const { return bodies_.size(); }

  // How far a ray may need to go to leave everything there is.
  float Reach(const Vector3& origin) const {
    Vector3 far;
    for (const Body* b : bodies_) {
      far.x = std::max({far.x, std::fabs(b->lo.x - origin.x), std::fabs(b->hi.x - origin.x)});
      far.y = std::max({far.y, std::fabs(b->lo.y - origin.y), std::fabs(b->hi.y - origin.y)});
      far.z = std::max({far.z, std::fabs(b->lo.z - origin.z), std::fabs(b->hi.z - origin.z)});
    }
    return far.magnitude() + 1;
  }

  // --- The physics step ---

  void FixedStep() override {
    ledger_.Begin();
    MoveRigidbodies();
    SyncAll();
    // Trigger pairs are looked for from the moving side: every moving body against what its box
    // reaches. A pair of two moving bodies is found from both; the elder takes it.
    for (size_t i = 0; i < bodies_.size(); ++i) {
      Body& m = *bodies_[i];
      if (!m.moving()) continue;
      // A trigger meets anything; anything else meets only triggers.
      grid_.Query(m.lo, m.hi, bodies_, m.trigger() ? Broadphase::kAll : Broadphase::kTriggers, [&](Body* o) {
        if (o == &m || !(m.trigger() || o->trigger())) return;
        if (o->moving() && o->serial < m.serial) return;
        if (SameBody(m, *o) || !Touching(m, *o)) return;
        ledger_.Touching(m.owner, m.serial, o->owner, o->serial);
      });
    }
    ledger_.End();
  }

  void OnObjectDestroyed(GameObject& o) override {
    // Colliders leave through their own callbacks; this catches one that never got them. Most
    // objects have none left in the world, and a scene of thousands going away asks for each.
    if (!bodiesOn_.contains(&o)) return;
    for (size_t i = bodies_.size(); i-- > 0;)
      if (&bodies_[i]->owner->gameObject() == &o) Remove(*bodies_[i]->owner);
  }

  void OnSceneUnloaded(Scene& s) override {
    for (size_t i = bodies_.size(); i-- > 0;)
      if (&bodies_[i]->owner->gameObject().scene() == &s) Remove(*bodies_[i]->owner);
    std::erase_if(rigidbodies_, [&](Rigidbody* rb) { return &rb->gameObject().scene() == &s; });
    if (bodies_.empty()) ledger_.Clear();
  }

 private:
  void Place(Body& b) {
    btTransform t;
    t.setIdentity();
    b.center = b.pos + b.rot * b.offset;
    if (b.controller) {
      // Always upright, so Bullet's box for its capsule is the capsule's sizes about the centre;
      // worked out here without turning an identity rotation into a basis and back. Its object
      // keeps the identity basis it was given on joining: only the origin is written, which
      // spares a crowd's moves two of the three cache lines a whole transform spans.
      b.orient = b.inverse = Quaternion::identity();
      b.object.getWorldTransform().setOrigin(Bt(b.center));
      b.form = Body::Form::Capsule;
      b.uprightCylinder = false;
      const Vector3 reach{b.capRadius, b.capRadius + b.capHalf, b.capRadius};
      b.lo = b.center - reach;
      b.hi = b.center + reach;
      grid_.Place(b);
      return;
    }
    b.orient = b.rot;  // controllers went above
    b.inverse = Quaternion::Inverse(b.orient);
    t.setRotation(Bt(b.orient));
    t.setOrigin(Bt(b.center));
    b.object.setWorldTransform(t);
    switch (b.desc.kind) {
      case ShapeSpec::Kind::Box:
      case ShapeSpec::Kind::Slab: b.form = YawOnly(b.orient) ? Body::Form::Box : Body::Form::Other; break;
      case ShapeSpec::Kind::Sphere:
      case ShapeSpec::Kind::Upright: b.form = Body::Form::Capsule; break;
      case ShapeSpec::Kind::Capsule:
        b.form = b.desc.axis == 1 && YawOnly(b.orient) ? Body::Form::Capsule : Body::Form::Other;
        break;
      default: b.form = Body::Form::Other; break;
    }
    b.uprightCylinder = b.desc.kind == ShapeSpec::Kind::Cylinder && YawOnly(b.orient);
    if (b.uprightCylinder) {
      const Vector3 axis = b.orient * Vector3::up();
      b.lean = std::sqrt(axis.x * axis.x + axis.z * axis.z);
    }
    if (b.desc.kind == ShapeSpec::Kind::Sphere) {
      // Bullet's box for a sphere is its centre give or take the radius, the same subtraction
      // and addition done here without reaching into the shape each moving trigger keeps apart.
      const Vector3 reach{b.capRadius, b.capRadius, b.capRadius};
      b.lo = b.center - reach;
      b.hi = b.center + reach;
    } else {
      btVector3 lo, hi;
      b.shape->getAabb(t, lo, hi);
      b.lo = Pt(lo);
      b.hi = Pt(hi);
    }
    grid_.Place(b);
  }

  static bool SameBody(const Body& a, const Body& b) {
    if (&a.owner->gameObject() == &b.owner->gameObject()) return true;
    if (a.rigidbody && a.rigidbody == b.rigidbody) return true;
    // A controller carries the trigger volumes under it, as a body carries its child colliders.
    if (a.controller && b.owner->transform().IsChildOf(&a.owner->transform())) return true;
    if (b.controller && a.owner->transform().IsChildOf(&b.owner->transform())) return true;
    return false;
  }

  // Whether two bodies' shapes overlap (touching counts).
  bool Touching(Body& a, Body& b) {
    if (!g_bulletOnly) {
      if (a.form == Body::Form::Capsule && b.form == Body::Form::Box) return CapsuleBox(a, b);
      if (a.form == Body::Form::Box && b.form == Body::Form::Capsule) return CapsuleBox(b, a);
      if (a.form == Body::Form::Capsule && b.form == Body::Form::Capsule) {
        const float dy = std::max(0.0f, std::fabs(a.center.y - b.center.y) - a.capHalf - b.capHalf);
        const float dx = a.center.x - b.center.x, dz = a.center.z - b.center.z;
        const float r = a.capRadius + b.capRadius;
        return dx * dx + dy * dy + dz * dz <= r * r;
      }
    }
    OverlapCallback cb;
    world_.contactPairTest(&a.object, &b.object, cb);
    return cb.hit;
  }

  bool Touching(Body& o, const Vector3& center, float radius) {
    if (!g_bulletOnly && o.form == Body::Form::Box) {
      const Vector3 p = Quaternion::Inverse(o.orient) * (center - o.center);
      return SegmentBoxDistance2(p, 0, o.half) <= radius * radius;
    }
    if (!g_bulletOnly && o.form == Body::Form::Capsule) {
      const float dy = std::max(0.0f, std::fabs(center.y - o.center.y) - o.capHalf);
      const float dx = center.x - o.center.x, dz = center.z - o.center.z;
      const float r = radius + o.capRadius;
      return dx * dx + dy * dy + dz * dz <= r * r;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform t;
    t.setIdentity();
    t.setOrigin(Bt(center));
    probe.setWorldTransform(t);
    OverlapCallback cb;
    world_.contactPairTest(&probe, &o.object, cb);
    return cb.hit;
  }

  static bool CapsuleBox(const Body& cap, const Body& box) {
    const Vector3 p = Quaternion::Inverse(box.orient) * (cap.center - box.center);
    return SegmentBoxDistance2(p, cap.capHalf, box.half) <= cap.capRadius * cap.capRadius;
  }

  // Bodies that are not kinematic fall and stop on what they meet; no spin, no bounce.
  void MoveRigidbodies() {
    const float dt = Time::fixedDeltaTime();
    if (dt <= 0) return;
    for (size_t i = 0; i < rigidbodies_.size(); ++i) {
      Rigidbody& rb = *rigidbodies_[i];
      if (rb.isKinematic || !rb.isActiveAndEnabled()) continue;
      if (!Finite(rb.velocity)) {
        Log::Error("Rigidbody on '" + rb.gameObject().Path() + "' had a velocity that is not finite; it is stopped");
        rb.velocity = Vector3::zero();
      }
      if (rb.useGravity) rb.velocity += Physics::gravity * dt;
      if (rb.drag > 0) rb.velocity *= 1.0f / (1.0f + rb.drag * dt);
      Vector3 motion = rb.velocity * dt;
      if (motion.sqrMagnitude() < 1e-14f) continue;
      // The first solid collider of the body leads the way.
      Body* lead = nullptr;
      for (Body* b : bodies_)
        if (b->rigidbody == &rb && !b->owner->isTrigger && !b->controller) {
          lead = b;
          break;
        }
      if (lead) {
        SyncBody(*lead);
        const SweepHit hit = SweepShape(*lead, motion);
        if (hit.hit) {
          motion = motion * hit.fraction;
          const float into = Vector3::Dot(rb.velocity, hit.normal);
          if (into < 0) rb.velocity -= hit.normal * into;
        }
      }
      rb.transform().setPosition(rb.transform().position() + motion);
    }
  }

  // A pair test holds one algorithm and one manifold, and only while it runs; Bullet's default
  // pools (4096 of each, written through when made) would keep megabytes for that. A test that
  // finds a small pool full takes from the heap instead.
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 64;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
    return info;
  }

  // Bullet's collision world is kept empty: it lends its dispatcher to the pair tests.
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_;
  Broadphase grid_;
  std::vector<Body*> bodies_;  // enable order
  std::unordered_map<const GameObject*, int> bodiesOn_;  // how many of them each object holds
  std::unordered_map<const Rigidbody*, int> heldBy_;      // how many of them each rigidbody moves
  std::vector<const Transform*> walk_;                    // scratch for walking down a tree
  std::vector<Rigidbody*> rigidbodies_;
  TriggerLedger ledger_{{&DeliverTrigger, &CanReceive}};
  uint32_t nextSerial_ = 1;
  int syncedFrame_ = -1;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colliders

Collider::~Collider() {
  if (body_) World::Get().Remove(*this);
}

void Collider::OnEnable() { World::Get().Add(*this); }
void Collider::OnDisable() { World::Get().Remove(*this); }
void Collider::OnDestroy() { World::Get().Flush(*this); }

Rigidbody* Collider::attachedRigidbody() const { return body_ ? body_->rigidbody : FindRigidbody(*this, nullptr); }

bool Collider::GetWorldBounds(Vector3& center, Vector3& extents) const {
  if (!body_) return false;
  center = (body_->lo + body_->hi) * 0.5f;
  extents = (body_->hi - body_->lo) * 0.5f;
  return true;
}

void BoxCollider::Describe(ShapeSpec& out) const {
  out.kind = ShapeSpec::Kind::Box;
  out.center = center;
  out.dims = size;
}

void SphereCollider::Describe(ShapeSpec& out) const {
  out.kind = ShapeSpec::Kind::Sphere;
  out.center = center;
  out.dims = {radius, 0, 0};
}

void CapsuleCollider::Describe(ShapeSpec& out) const {
  out.kind = ShapeSpec::Kind::Capsule;
  out.center = center;
  out.dims = {radius, height, 0};
  out.axis = direction;
}

void MeshCollider::Describe(ShapeSpec& out) const {
  out.center = Vector3::zero();
  switch (shape) {
    case Shape::Box: out.kind = ShapeSpec::Kind::Box; out.dims = {1, 1, 1}; break;
    case Shape::Sphere: out.kind = ShapeSpec::Kind::Sphere; out.dims = {0.5f, 0, 0}; break;
    case Shape::Capsule: out.kind = ShapeSpec::Kind::Capsule; out.dims = {0.5f, 2, 0}; out.axis = 1; break;
    case Shape::Cylinder: out.kind = ShapeSpec::Kind::Cylinder; out.dims = {1, 2, 1}; break;
    case Shape::Cone: out.kind = ShapeSpec::Kind::Cone; out.dims = {0.5f, 1, 0}; break;
    case Shape::Plane: out.kind = ShapeSpec::Kind::Slab; out.dims = {10, 0, 10}; break;
  }
}

void CharacterController::Describe(ShapeSpec& out) const {
  out.kind = ShapeSpec::Kind::Upright;
  out.center = center;
  out.dims = {radius, height, std::max(skinWidth, 0.0f)};
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::OnEnable() { World::Get().RigidbodyChanged(*this, true); }
void Rigidbody::OnDisable() { World::Get().RigidbodyChanged(*this, false); }

void Rigidbody::AddForce(const Vector3& force) {
  if (mass <= 0 || !Finite(force)) {
    Log::Error("Rigidbody.AddForce on '" + gameObject().Path() + "': needs a positive mass and a finite force");
    return;
  }
  velocity += force / mass * Time::fixedDeltaTime();
}

// ---------------------------------------------------------------------------------------------
// Character controller

namespace {

constexpr int kSlides = 4;
// After each hit the mover stops this much short along its path: resting a clear hair off a
// surface keeps the next sweep along it out of the narrow phase and out of rounding trouble.
constexpr float kBackOff = 0.002f;

// Moves p along `rest` up to the hit, then kBackOff off the surface along its normal. Backing
// off along the path instead leaves a mover that grazes a surface (a slide past a trunk, a walk
// along a rim) still touching it, and the next sweep from there gets nowhere.
void Advance(Vector3& p, const Vector3& rest, float fraction, const Vector3& normal) {
  const float length = rest.magnitude();
  if (length <= 0) return;
  const float travel = length * fraction;
  const float along = -Vector3::Dot(rest / length, normal);  // how head-on the hit is, 0..1
  if (along >= 0.5f || normal.sqrMagnitude() < 0.5f) {
    p += rest * ((travel - std::min(travel, kBackOff / std::max(along, 0.5f))) / length);
    return;
  }
  p += rest * fraction + normal * kBackOff;
}

// One way through a move: up (the wanted rise plus any step lift), sideways with sliding, then
// down (the wanted fall plus the lift back).
struct Pass {
  Vector3 end;
  CollisionFlags flags = CollisionFlags::None;
  bool blockedSide = false;  // a wall held back the sideways part
  bool landed = false;       // the downward part ended on ground it can stand on
  bool landedSteep = false;  // the downward part met a surface too steep to stand on
  float groundY = -INFINITY;
};

// What an unlifted pass met, kept so the lifted pass after it can be shown to retrace it.
struct Trace {
  struct Sweep {
    Vector3 from, motion;
    const Body* body;  // null: nothing in the way
    float fraction;
    Vector3 normal;
  };
  Sweep side[kSlides];
  int sides = 0;
  bool unsure = false;  // a cut-off of the slide loop was within rounding of deciding otherwise
  Vector3 downFrom;
  const Body* ground = nullptr;  // what the first downward sweep stood on at once, if it did
  Vector3 groundNormal;
  float groundY;  // where it touched
};

class Mover {
 public:
  Mover(World& w, const Body& b, float minUp) : w_(w), b_(b), minUp_(minUp) {}

  // The least upward normal component of ground a controller with this slope limit stands on.
  static float MinUp(float slopeLimit) { return std::cos(std::clamp(slopeLimit, 0.0f, 89.9f) * Mathf::Deg2Rad) - 1e-4f; }

  // `nearby` is scratch for the bodies around this pass, gathered as for a lift of `gatherLift`
  // (no less than `lift`) so that a stepped pass right after this one can keep them (`gather` false).
  // With `trace`, what the sideways and downward sweeps met is written down.
  Pass Run(const Vector3& start, const Vector3& motion, float lift, World::Gathered& nearby, float gatherLift,
           bool gather, Trace* trace = nullptr) const {
    Pass out;
    Vector3 p = start;
    if (gather) Gather(start, motion, std::max(lift, gatherLift), nearby);
    const World::Gathered* near = &nearby;

    const float wantUp = std::max(motion.y, 0.0f);
    float lifted = 0;
    if (wantUp + lift > 0) {
      const SweepHit h = w_.SweepMover(b_, p, p + Vector3(0, wantUp + lift, 0), near);
      const float moved = h.hit ? std::max(0.0f, (wantUp + lift) * h.fraction - kBackOff) : wantUp + lift;
      p.y += moved;
      // A ceiling that only cut the step lift short is no bump of the head.
      if (h.hit && moved < wantUp) out.flags |= CollisionFlags::Above;
      lifted = std::max(0.0f, moved - wantUp);
    }

    const Vector3 flat{motion.x, 0, motion.z};
    const Vector3 dir = flat.normalized();
    Vector3 rest = flat;
    // Within rounding of the loop's cut-offs below, a pass that slid a hair differently could
    // have stopped or gone on where this one did not.
    auto nearCutOff = [](float length2, float ahead) {
      return (length2 > 1e-13f && length2 < 1e-11f) || std::fabs(ahead - 1e-7f) < 1e-6f;
    };
    for (int i = 0; i < kSlides && rest.sqrMagnitude() > 1e-12f; ++i) {
      const SweepHit h = w_.SweepMover(b_, p, p + rest, near);
      if (trace) trace->side[trace->sides++] = {p, rest, h.hit ? h.body : nullptr, h.fraction, h.normal};
      if (!h.hit) {
        p += rest;
        break;
      }
      Advance(p, rest, h.fraction, h.normal);
      const CollisionFlags kind = Classify(h, p);
      out.flags |= kind;
      Vector3 n = h.normal;
      if (kind == CollisionFlags::Sides) {
        // Too steep to climb: slide along it as along an upright wall, never up it.
        out.blockedSide = true;
        const Vector3 across = Vector3(n.x, 0, n.z).normalized();
        if (across.sqrMagnitude() > 0) n = across;
      }
      rest = Vector3::ProjectOnPlane(rest * (1 - h.fraction), n);
      if (trace && nearCutOff(rest.sqrMagnitude(), Vector3::Dot(rest, dir))) trace->unsure = true;
      if (Vector3::Dot(rest, dir) <= 1e-7f) break;  // never back the way it came
    }

    const float down = std::max(-motion.y, 0.0f) + lifted;
    if (trace) trace->downFrom = p;
    if (down > 0) {
      rest = {0, -down, 0};
      for (int i = 0; i < kSlides && rest.sqrMagnitude() > 1e-12f; ++i) {
        const SweepHit h = w_.SweepMover(b_, p, p + rest, near);
        if (!h.hit) {
          p += rest;
          break;
        }
        if (trace && i == 0 && Walkable(h.normal)) {
          trace->ground = h.body;
          trace->groundNormal = h.normal;
          trace->groundY = h.point.y;
        }
        Advance(p, rest, h.fraction, h.normal);
        float groundY = h.point.y;
        if (Walkable(h.normal) || GroundUnder(h, groundY)) {
          out.flags |= CollisionFlags::Below;
          out.landed = true;
          out.groundY = groundY;
          break;
        }
        out.flags |= Classify(h, p);
        out.landedSteep = true;
        rest = Vector3::ProjectOnPlane(rest * (1 - h.fraction), h.normal);
        if (rest.y >= 0) break;  // slides only downhill
      }
    }
    out.end = p;
    return out;
  }

  // The bodies around a pass lifted by up to `lift`. However it slides, the pass moves the centre
  // no further than its parts added up (and a hair off each surface met); across, only the
  // sideways part and the way down (sliding off what is too steep) move it. Each sweep still
  // checks that it stays inside.
  void Gather(const Vector3& start, const Vector3& motion, float lift, World::Gathered& nearby) const {
    const float flat = std::sqrt(motion.x * motion.x + motion.z * motion.z), down = std::max(-motion.y, 0.0f) + lift;
    const float travel = std::max(motion.y, 0.0f) + lift + flat + down + 0.05f;
    const float across = b_.capRadius + flat + down + 0.05f;
    const Vector3 reach{across, b_.capHalf + b_.capRadius + travel, across};
    w_.Gather(b_, start - reach, start + reach, nearby);
  }

  // Whether the pass lifted by up to `lift` from `start` (a standing mover's, so the unlifted one
  // slid at the start's height), with `nearby` gathered for it, must end where the unlifted pass
  // of `trace` did, give or take rounding, and so cannot be kept for getting further.
  //
  // Every solid around must lie wholly below the unlifted capsule or above the lifted one, or be
  // met by either only through upright sides spanning the band between the two heights: a
  // standing capsule's straight part, the faces and upright edges of a box turned about Y alone.
  // Seen from above the sideways sweeps then cross the same outlines at both heights (circles,
  // rectangles with round corners); each of the unlifted pass's sweeps must have missed every
  // outline, or met the one it met first, by a margin far beyond the rounding that tells the two
  // heights apart, so the lifted sweeps meet the same ones in the same order and slide the same
  // way. Coming down, the lifted pass passes its outlines clear as the unlifted one ended, and
  // meets below the ground the unlifted one stood on at once (nothing else below reaches as
  // high): level enough that landing on it leaves the mover where it was across, and smooth, so a
  // hair across it is as level. A standing cylinder (Bullet's) may be near if every sweep and the
  // way down pass it clearly wider than the sweeps' own test rules it out by. Anything else
  // (Bullet's shapes met or other, a ledge or a capsule's round end within reach, a graze, a tie,
  // a touch, a box's corner met) may be stepped onto or slid past differently, and the lifted
  // pass is run to see.
  bool LiftRetraces(const Vector3& start, float lift, const Trace& trace, const World::Gathered& nearby) const {
    if (g_bulletOnly) return false;  // the margins below are the closed forms'
    if (trace.unsure || trace.sides == 0 || !trace.ground || trace.ground->form == Body::Form::Other) return false;
    if (trace.groundNormal.y < std::max(minUp_, 0.5f) + 1e-3f) return false;  // stood on at once, squarely
    // Margins far beyond the closed forms' rounding (and their own, in floats of a town's size),
    // and beyond where Bullet's casts stop.
    constexpr float kSure = 1e-4f, kSureBullet = 1e-2f;
    const float y = start.y;
    const float bottom = y - b_.capHalf - b_.capRadius, top = y + lift + b_.capHalf + b_.capRadius;
    // Across, neither pass leaves the start by more than the motion and a hair off each surface
    // it slides along: what lies wholly further away cannot be met by either.
    const float across = trace.side[0].motion.magnitude() + kSlides * 2 * kBackOff + b_.capRadius + kSureBullet;
    // Seen from above: a circle (centre, the two radii summed) or a box's rectangle in its own
    // frame (half sizes), rounded by the mover's radius.
    struct Outline {
      const Body* body;
      bool box;
      float x, z, r;
      bool bullet;  // a standing cylinder, only ever to be passed clear of (by the sweeps' own test)
    };
    constexpr int kMostOutlines = 32;
    Outline outlines[kMostOutlines];
    int count = 0;
    for (const World::Near& n : nearby.bodies) {
      if (n.lo.x > start.x + across || n.hi.x < start.x - across || n.lo.z > start.z + across ||
          n.hi.z < start.z - across)
        continue;
      const Body& o = *n.body;
      const float sure = o.form == Body::Form::Other ? kSureBullet : kSure;
      if (n.lo.y > top + sure) continue;
      if (n.hi.y < bottom - sure) {
        // Below: the ground stood on, or else clearly lower than where it was touched, so that
        // coming down the lifted pass meets it first too.
        if (&o == trace.ground || n.hi.y < trace.groundY - sure) continue;
        return false;
      }
      if (count == kMostOutlines) return false;
      if (o.form == Body::Form::Capsule) {
        const float side = o.capHalf + b_.capHalf;  // the straight part of the two capsules' sum
        if (y - o.center.y < kSure - side || y + lift - o.center.y > side - kSure) return false;
        outlines[count++] = {&o, false, o.center.x, o.center.z, o.capRadius + b_.capRadius, false};
      } else if (o.form == Body::Form::Box && o.orient.x == 0 && o.orient.z == 0) {
        const float side = o.half.y + b_.capHalf;  // the box as the sweeps see it, grown along Y
        if (y - o.center.y < kSure - side || y + lift - o.center.y > side - kSure) return false;
        outlines[count++] = {&o, true, o.half.x, o.half.z, b_.capRadius, false};
      } else if (o.uprightCylinder) {
        // Passed clear of by the circle its sweeps rule it out with, and a margin on that: then
        // no sweep of either pass gives it to Bullet at all.
        const float rc = std::max(o.half.x, o.half.z);
        const float ruledOut = rc + b_.capRadius + 1.5e-3f + (rc + o.half.y) * o.lean;
        outlines[count++] = {&o, false, o.center.x, o.center.z, ruledOut + 1e-3f, true};
      } else {
        return false;
      }
    }
    if (trace.ground->hi.y >= bottom - kSure) return false;  // wholly below, so not among the outlines

    // A point and a motion across, in an outline's frame (a box's own; a circle's centred).
    struct Flat {
      float px, pz, dx, dz;
    };
    auto flatten = [](const Outline& l, const Vector3& p, const Vector3& d) {
      if (!l.box) return Flat{p.x - l.x, p.z - l.z, d.x, d.z};
      const Body& o = *l.body;
      const Vector3 lp = o.inverse * (p - o.center), ld = o.inverse * d;
      return Flat{lp.x, lp.z, ld.x, ld.z};
    };
    // Clearly more than `gap` away from the outline's solid, at a standstill.
    auto clearAt = [](const Outline& l, const Flat& f, float gap) {
      if (!l.box) return f.px * f.px + f.pz * f.pz > (l.r + gap) * (l.r + gap);
      const float ox = std::max(std::fabs(f.px) - l.x, 0.0f), oz = std::max(std::fabs(f.pz) - l.z, 0.0f);
      return ox * ox + oz * oz > (l.r + gap) * (l.r + gap);
    };
    // Nowhere near the outline over the motion's first `upTo` (0..1).
    auto clearAlong = [](const Outline& l, const Flat& f, float upTo, float length) {
      if (!l.box) {
        const float clear = l.r + kSure;
        const float f2 = f.px * f.px + f.pz * f.pz;
        if (f2 > (clear + length) * (clear + length)) return true;  // out of reach of the whole sweep
        const float fd = f.px * f.dx + f.pz * f.dz, dd = f.dx * f.dx + f.dz * f.dz;
        const float t = std::clamp(-fd / dd, 0.0f, upTo);
        const float nx = f.px + f.dx * t, nz = f.pz + f.dz * t;
        if (nx * nx + nz * nz > clear * clear) return true;
        if (l.bullet) return false;
        // Or within it and clearly leaving: never met.
        const float dist = std::sqrt(f2);
        return dist < l.r - kSure && dist > 1e-3f && fd > kSure * dist * length;
      }
      // Missing the rectangle grown by the whole rounding and the margin misses the rounded one.
      float t0 = 0, t1 = upTo;
      const float p[2] = {f.px, f.pz}, d[2] = {f.dx, f.dz}, e[2] = {l.x + l.r + kSure, l.z + l.r + kSure};
      for (int i = 0; i < 2; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
          if (std::fabs(p[i]) > e[i]) return true;
          continue;
        }
        float a = (-e[i] - p[i]) / d[i], b = (e[i] - p[i]) / d[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return true;
      }
      return false;
    };
    // Where (0..1) the motion clearly came into the outline, from clearly outside, not grazing,
    // well before its end; NaN when that is not sure.
    auto clearlyMet = [](const Outline& l, const Flat& f, float length) {
      if (!l.box) {
        const float f2 = f.px * f.px + f.pz * f.pz, fd = f.px * f.dx + f.pz * f.dz, dd = f.dx * f.dx + f.dz * f.dz;
        const float across2 = f2 - fd * fd / dd;
        if (!(std::sqrt(f2) > l.r + kSure) || !(fd < 0) || !(across2 < (l.r - kSure) * (l.r - kSure))) return NAN;
        return (-fd - std::sqrt(fd * fd - dd * (f2 - l.r * l.r))) / dd;
      }
      // Through a face of the rectangle grown by the rounding, clear of its round corners.
      const float p[2] = {f.px, f.pz}, d[2] = {f.dx, f.dz}, h[2] = {l.x, l.z};
      float in[2];
      for (int i = 0; i < 2; ++i) {
        const float e = h[i] + l.r;
        if (std::fabs(d[i]) < 1e-12f) {
          if (!(std::fabs(p[i]) < e - kSure)) return NAN;
          in[i] = -INFINITY;
          continue;
        }
        in[i] = ((d[i] > 0 ? -e : e) - p[i]) / d[i];
      }
      const int a = in[0] >= in[1] ? 0 : 1, o = 1 - a;
      const float slack = kSure / length;
      if (!(in[a] > slack) || !(in[o] < in[a] - slack)) return NAN;
      if (!(std::fabs(p[o] + d[o] * in[a]) < h[o] - kSure)) return NAN;
      return in[a];
    };

    for (int k = 0; k < trace.sides; ++k) {
      const Trace::Sweep& s = trace.side[k];
      if (s.motion.y != 0 || !(s.motion.x * s.motion.x + s.motion.z * s.motion.z > 1e-12f)) return false;
      const float length = std::sqrt(s.motion.x * s.motion.x + s.motion.z * s.motion.z);
      // How far along (0..1) the sweep must stay clear of every outline but the one it met.
      float clearTo = 1;
      if (s.body) {
        const Outline* l = nullptr;
        for (int i = 0; i < count && !l; ++i)
          if (outlines[i].body == s.body) l = &outlines[i];
        if (!l || l->bullet) return false;
        const Flat f = flatten(*l, s.from, s.motion);
        float at = 0;
        if (s.fraction == 0) {
          // Started within a circle and moving further in, clearly both.
          const float dist = std::sqrt(f.px * f.px + f.pz * f.pz), fd = f.px * f.dx + f.pz * f.dz;
          if (l->box || !(dist < l->r - kSure) || dist < 1e-3f || !(fd < -kSure * dist * length)) return false;
        } else {
          at = clearlyMet(*l, f, length);
          if (!(at * length + kSure <= length) || !clearAt(*l, f, kSure) ||
              std::fabs(at - s.fraction) * length > 0.1f * kSure)
            return false;
        }
        clearTo = std::min(1.0f, at + kSure / length);
        // Not on Advance's turn between backing off along the path and off the surface.
        const float along = -Vector3::Dot(s.motion / s.motion.magnitude(), s.normal);
        if (std::fabs(along - 0.5f) < 1e-3f || s.normal.sqrMagnitude() < 0.6f) return false;
      }
      for (int i = 0; i < count; ++i) {
        const Outline& l = outlines[i];
        if (l.body != s.body && !clearAlong(l, flatten(l, s.from, s.motion), clearTo, length)) return false;
      }
    }
    // Coming down, clear of every outline where the unlifted pass ended across.
    for (int i = 0; i < count; ++i)
      if (!clearAt(outlines[i], flatten(outlines[i], trace.downFrom, Vector3::zero()), kSure)) return false;
    return true;
  }

 private:
  bool Walkable(const Vector3& n) const { return n.y > 1e-3f && n.y >= minUp_; }

  CollisionFlags Classify(const SweepHit& h, const Vector3& center) const {
    if (h.point.y > center.y + b_.capHalf + 1e-4f) return CollisionFlags::Above;
    return Walkable(h.normal) ? CollisionFlags::Below : CollisionFlags::Sides;
  }

  // The round bottom meets the rim of a ledge at a slant though the ledge's top is level: look
  // straight down just past the contact for the surface it belongs to.
  bool GroundUnder(const SweepHit& h, float& groundY) const {
    const Vector3 across = -Vector3(h.normal.x, 0, h.normal.z).normalized();
    if (across.sqrMagnitude() == 0) return false;
    const Vector3 from = h.point + across * 0.02f + Vector3(0, 0.05f, 0);
    RaycastHit r;
    if (!w_.Ray(from, from - Vector3(0, 0.1f, 0), false, &b_, &r) || !Walkable(r.normal)) return false;
    groundY = r.point.y;
    return true;
  }

  World& w_;
  const Body& b_;
  float minUp_;  // the least upward normal component of ground it can stand on
};

}  // namespace

CollisionFlags CharacterController::Move(const Vector3& motion) {
  if (!Finite(motion)) {
    Log::Error("CharacterController.Move on '" + gameObject().Path() + "': the motion is not a finite vector");
    velocity_ = Vector3::zero();
    return CollisionFlags::None;
  }
  if (!body() || !isActiveAndEnabled()) {
    Log::Error("CharacterController.Move on '" + gameObject().Path() + "': the controller is disabled or hidden");
    velocity_ = Vector3::zero();
    return CollisionFlags::None;
  }
  World& w = World::Get();
  w.SyncOncePerFrame();
  Body& b = *body();
  w.SyncBody(b);  // a teleport or a size change since the last sync
  if (motion.magnitude() < std::max(minMoveDistance, 0.0f)) {
    velocity_ = Vector3::zero();
    return flags_;  // too small to move: the contacts of the last move still hold
  }

  if (std::memcmp(&slopeLimit, &b.slopeSeen, sizeof(float)) != 0) {  // worked out again only when it changes
    b.slopeSeen = slopeLimit;
    b.minUp = Mover::MinUp(slopeLimit);
  }
  const Mover mover(w, b, b.minUp);
  const Vector3 start = b.center;  // as Bullet's object has it, without reaching that far into the body
  static World::Gathered nearby;  // kept between moves so gathering reuses its room
  const Vector3 flat{motion.x, 0, motion.z};
  const bool mayStep = stepOffset > 0 && isGrounded() && motion.y <= 0 && flat.sqrMagnitude() > 1e-12f;
  // A mover held back last time mostly is again (pressed into a crowd or a wall): then one
  // gathering of its neighbours serves both passes.
  const bool expectStep = mayStep && b.heldBack;
  static Trace trace;  // kept like `nearby`; only what a pass writes is read back
  trace.sides = 0;
  trace.unsure = false;
  trace.ground = nullptr;
  const Pass plain = mover.Run(start, motion, 0, nearby, expectStep ? stepOffset : 0, true, mayStep ? &trace : nullptr);
  const Pass* chosen = &plain;
  Pass stepped;
  b.heldBack = mayStep && plain.blockedSide;
  if (b.heldBack) {
    // Blocked while standing: try again lifted by the step height, and keep that only if it got
    // further and ended on level enough ground no higher than a step; unless it must only retrace
    // the unlifted pass (held back by other movers' sides on level ground, mostly).
    if (!expectStep) mover.Gather(start, motion, stepOffset, nearby);
    if (!mover.LiftRetraces(start, stepOffset, trace, nearby)) {
      stepped = mover.Run(start, motion, stepOffset, nearby, stepOffset, false);
      const float foot = start.y - b.capHalf - b.capRadius;
      const Vector3 dir = flat.normalized();
      if (stepped.landed && !stepped.landedSteep && stepped.groundY <= foot + stepOffset + 1e-3f &&
          Vector3::Dot(stepped.end - start, dir) > Vector3::Dot(plain.end - start, dir) + 1e-4f)
        chosen = &stepped;
    }
  }

  const Vector3 delta = chosen->end - start;
  if (delta.sqrMagnitude() > 0) {
    transform().setPosition(WorldPosition(transform()) + delta);
    w.SyncMoved(b);
  }
  const float dt = Time::deltaTime();
  velocity_ = dt > 0 ? delta / dt : Vector3::zero();
  flags_ = chosen->flags;
  return flags_;
}

bool CharacterController::SimpleMove(const Vector3& speed) {
  const float dt = Time::deltaTime();
  if (isGrounded()) simpleFall_ = 0;
  simpleFall_ += Physics::gravity.y * dt;
  Move(Vector3(speed.x * dt, simpleFall_ * dt, speed.z * dt));
  return isGrounded();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      bool hitTriggers) {
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance)) {
    Log::Error("Physics.Raycast: origin, direction and distance must be numbers");
    return false;
  }
  const Vector3 dir = direction.normalized();
  if (dir.sqrMagnitude() == 0 || maxDistance <= 0) return false;
  World& w = World::Get();
  w.SyncOncePerFrame();
  // An endless ray is cut where the world ends so the hit fraction keeps its precision.
  const float length = std::min(maxDistance, w.Reach(origin));
  return w.Ray(origin, origin + dir * length, hitTriggers, nullptr, &hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, bool hitTriggers) {
  if (!Finite(center) || !std::isfinite(radius) || radius < 0) {
    Log::Error("Physics.OverlapSphere: needs a finite centre and a radius of zero or more");
    return {};
  }
  World& w = World::Get();
  w.SyncOncePerFrame();
  return w.Overlap(center, std::max(radius, kMinDim), hitTriggers);
}

void Physics::SyncTransforms() { World::Get().SyncAll(); }

size_t Physics::colliderCount() { return World::Get().size(); }

void Physics::UseBulletNarrowPhase(bool on) { g_bulletOnly = on; }

// ---------------------------------------------------------------------------------------------
// Scene data

namespace {
template <typename T>
void TriggerField(TypeBuilder<T>& t) {
  t.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger));
}
}  // namespace

PT_ENUM(MeshCollider::Shape, "MeshCollider.Shape",
        {{"Box", MeshCollider::Shape::Box},
         {"Sphere", MeshCollider::Shape::Sphere},
         {"Capsule", MeshCollider::Shape::Capsule},
         {"Cylinder", MeshCollider::Shape::Cylinder},
         {"Cone", MeshCollider::Shape::Cone},
         {"Plane", MeshCollider::Shape::Plane}});

PT_COMPONENT(BoxCollider) {
  TriggerField(t);
  t.field("center", &BoxCollider::center);
  t.field("size", &BoxCollider::size);
}

PT_COMPONENT(SphereCollider) {
  TriggerField(t);
  t.field("center", &SphereCollider::center);
  t.field("radius", &SphereCollider::radius);
}

PT_COMPONENT(CapsuleCollider) {
  TriggerField(t);
  t.field("center", &CapsuleCollider::center);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
  t.field("direction", &CapsuleCollider::direction);
}

PT_COMPONENT(MeshCollider) {
  TriggerField(t);
  t.field("shape", &MeshCollider::shape);
}

PT_COMPONENT(Rigidbody) {
  t.field("isKinematic", &Rigidbody::isKinematic);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("mass", &Rigidbody::mass);
  t.field("drag", &Rigidbody::drag);
  t.field("velocity", &Rigidbody::velocity);
}

PT_COMPONENT(CharacterController) {
  t.field("radius", &CharacterController::radius);
  t.field("height", &CharacterController::height);
  t.field("center", &CharacterController::center);
  t.field("stepOffset", &CharacterController::stepOffset);
  t.field("slopeLimit", &CharacterController::slopeLimit);
  t.field("skinWidth", &CharacterController::skinWidth);
  t.field("minMoveDistance", &CharacterController::minMoveDistance);
}

}  // namespace pt
