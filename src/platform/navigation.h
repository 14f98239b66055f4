#pragma once
// Navigation meshes and the agents that walk them.
//
// The walkable mesh of a scene is baked from its static colliders (every enabled, shown,
// non-trigger collider without a Rigidbody) the first time an agent or a query needs it, and
// kept until the scene goes; `NavMesh::Rebuild` bakes again on demand. The town bakes in a few
// tens of milliseconds (bench/navigation_bench.cpp), so nothing is baked ahead at build time.
// `OffMeshLink` components are scene data: hops over a fence or a gap that the mesh itself does
// not join, included in the bake.
//
// An enabled `NavMeshAgent` owns its object's position: once a frame, after the components'
// Update and before the routines, each agent steers along its path toward its destination,
// keeps clear of the other agents and of the object tagged "Player", and writes its position
// (raised by `baseOffset`) and heading into the Transform. Moving the Transform by hand while
// the agent is idle moves the agent there (projected onto the mesh). With
// `autoTraverseOffMeshLink` off the agent stops at the start of a link, `isOnOffMeshLink()` turns
// true and the Transform is the caller's until `CompleteOffMeshLink()`, which puts the agent on
// the link's end.
//
// Internals: Recast builds the mesh, Detour answers queries and keeps each agent's path corridor;
// the corners ahead are pulled along the corridor exactly as Detour does it but with the portals
// between polygons kept per mesh; the steering and the avoidance are our own (navigation.cpp).
// Game code sees only these types.
#include <cstddef>
#include <span>

#include "platform/math.h"
#include "platform/scene.h"

namespace pt {

// A jump between two points that the walkable mesh does not connect. Both ends are objects of the
// scene; the link exists from the next bake.
class OffMeshLink : public Component {
 public:
  GameObject* startTransform = nullptr;
  GameObject* endTransform = nullptr;
  bool biDirectional = true;
};

struct OffMeshLinkData {
  bool valid = false;
  Vector3 startPos;  // on the mesh where the link is taken
  Vector3 endPos;    // on the mesh where it lands
};

class NavMeshAgent : public Component {
 private:
  // Read of every agent each frame to file it by cell, so kept beside the component's flags.
  Vector3 position_;

 public:
  float radius = 0.5f;         // kept between agents and from the player
  float speed = 3.5f;          // units per second at full stride
  float angularSpeed = 360;    // degrees per second when turning to the walking direction
  float acceleration = 8;      // units per second squared, speeding up and braking
  float stoppingDistance = 0;  // stops this close to the destination
  float height = 2;
  float baseOffset = 0;        // the Transform sits this far above the mesh
  bool autoBraking = true;     // slows down on the way in to the destination
  bool autoTraverseOffMeshLink = true;
  bool updateRotation = true;

  // False when the mesh has no point near `target` (the agent keeps what it was doing).
  bool SetDestination(const Vector3& target);
  Vector3 destination() const { return destination_; }
  bool hasPath() const { return hasPath_; }
  void ResetPath();
  // Straight-line length of the path still ahead; 0 without a path.
  float remainingDistance() const;
  Vector3 velocity() const { return velocity_; }
  // The agent's own position on the mesh (its Transform is this plus baseOffset up).
  Vector3 nextPosition() const { return position_; }
  bool isOnNavMesh() const;
  bool isStopped = false;

  bool isOnOffMeshLink() const { return onLink_; }
  // The same, as a flag a routine can wait on (WaitUntilSet); it lives as long as the agent.
  const bool& onOffMeshLinkFlag() const { return onLink_; }
  OffMeshLinkData currentOffMeshLinkData() const;
  void CompleteOffMeshLink();
  // Moves the agent to the nearest mesh point at once, dropping its path; false when none is near.
  bool Warp(const Vector3& position);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationWorld;
  friend class NavMesh;
  friend struct NavMeshAgentDescription;
  Vector3 destination_;
  Vector3 velocity_;
  bool hasPath_ = false;
  bool onLink_ = false;
  int slot_ = -1;  // the agent's run state in the navigation world; -1 while disabled
};

class NavMesh {
 public:
  // The nearest point of the current scene's mesh within maxDistance of `position`.
  static bool SamplePosition(const Vector3& position, Vector3& hit, float maxDistance);
  // Corners of the shortest walkable path, start and end included; returns how many were written
  // (0 when either end is off the mesh). The path may end short of `to` when `to` is unreachable.
  static size_t CalculatePath(const Vector3& from, const Vector3& to, std::span<Vector3> corners);
  // Bakes the current scene's mesh again now (agents keep their destinations).
  static void Rebuild();
  // Time the latest bake took, in milliseconds; polygon count of the current mesh.
  static double lastBuildMilliseconds();
  static int polygonCount();

  // The bake's agent: meshes keep this far from walls and step up ledges this high.
  static inline float bakeRadius = 0.3f;
  static inline float bakeHeight = 1.6f;
  static inline float bakeClimb = 0.35f;
};

}  // namespace pt
