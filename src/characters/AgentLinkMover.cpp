/*
 * One endless coroutine waits until the agent is on an off-mesh link, moves its transform across
 * over several frames, then completes the link so that normal navigation resumes. Completion is
 * left to Cross for every method, so the crossing routines must return before the agent can go on.
 */
#include "characters/AgentLinkMover.h"

#include "characters/AICharacter.h"
#include "characters/ControllerVorla.h"
#include "platform/data.h"
#include "platform/time.h"

namespace pt {

void AgentLinkMover::Start() { StartCoroutine(Cross()); }

Routine AgentLinkMover::Cross() {
  NavMeshAgent* agent = GetComponent<NavMeshAgent>();
  if (!agent) co_return;
  // Otherwise the agent would cross the link by itself while these routines also move it.
  agent->autoTraverseOffMeshLink = false;
  for (;;) {
    if (agent->isOnOffMeshLink()) {
      if (method == OffMeshLinkMoveMethod::Parabola) co_await Parabola(agent, 2.0f, 0.5f);
      else if (method == OffMeshLinkMoveMethod::NormalSpeed) co_await NormalSpeed(agent);
      // Teleport matches neither branch above, so this call alone takes the agent to the far end.
      agent->CompleteOffMeshLink();
    }
    // Looked at each frame by the scheduler, not by waking this routine: a crowd's agents are
    // seldom on a link.
    co_await WaitUntilSet(agent->onOffMeshLinkFlag());
  }
}

Routine AgentLinkMover::Parabola(NavMeshAgent* agent, float height, float duration) {
  if (!ctrl_vorla) ctrl_vorla = GetComponent<ControllerVorla>();
  if (!ai_character_) ai_character_ = GetComponent<AICharacter>();
  if (ctrl_vorla) ctrl_vorla->Jump();
  else if (ai_character_) ai_character_->Jump();
  const OffMeshLinkData data = agent->currentOffMeshLinkData();
  const Vector3 start = agent->transform().position();
  // The transform rides baseOffset above the mesh, so the landing point is raised by the same
  // amount.
  const Vector3 end = data.endPos + Vector3::up() * agent->baseOffset;
  float t = 0;
  while (t < 1) {
    // The arc term is zero at both ends and peaks at t = 0.5: with height 2, 2 * 4 * 0.25 = 2
    // units.
    agent->transform().setPosition(start + (end - start) * t + Vector3(0, height * 4 * (t - t * t), 0));
    t += Time::deltaTime() / duration;
    co_await NextFrame();
  }
}

Routine AgentLinkMover::NormalSpeed(NavMeshAgent* agent) {
  const OffMeshLinkData data = agent->currentOffMeshLinkData();
  const Vector3 end = data.endPos + Vector3::up() * agent->baseOffset;
  Transform& t = agent->transform();
  // An agent that cannot move would never arrive: it lands at once instead.
  if (!(agent->speed > 0)) t.setPosition(end);
  // MoveTowards never overshoots and returns the target once it is within one step, so this
  // comparison can end the loop.
  while (!(t.position() == end)) {
    t.setPosition(Vector3::MoveTowards(t.position(), end, agent->speed * Time::deltaTime()));
    co_await NextFrame();
  }
}

PT_ENUM(OffMeshLinkMoveMethod, "OffMeshLinkMoveMethod",
        {{"Teleport", OffMeshLinkMoveMethod::Teleport},
         {"NormalSpeed", OffMeshLinkMoveMethod::NormalSpeed},
         {"Parabola", OffMeshLinkMoveMethod::Parabola}});
PT_COMPONENT(AgentLinkMover) { t.field("method", &AgentLinkMover::method); }

}  // namespace pt
