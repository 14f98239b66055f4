/*
 * Answers the virtual camera's axis queries, sending the two mapped axes to the on-screen look
 * input while a finger is down and everything else to the ordinary input.
 */
#include "player/CineCamera.h"

#include "platform/data.h"
#include "platform/input.h"
#include "platform/virtual_camera.h"

namespace pt {

void CineCamera::Start() {
  Sync();
  // The callback holds the mapping, not this component, so it stays valid after the component is
  // gone. Sync writes into the same object, so changed axis names reach it.
  std::shared_ptr<const Mapping> mapping = mapping_;
  VirtualCamera::SetInputAxisFunction([mapping](std::string_view axisName) { return Answer(*mapping, axisName); });
}

void CineCamera::Update() { Sync(); }

void CineCamera::Sync() {
  mapping_->x = TouchXInputMapTo;
  mapping_->y = TouchYInputMapTo;
}

float CineCamera::GetInputAxis(std::string_view axisName) const {
  return Answer(Mapping{TouchXInputMapTo, TouchYInputMapTo}, axisName);
}

float CineCamera::Answer(const Mapping& m, std::string_view axisName) {
  if (Input::touchCount() == 0) return Input::GetAxis(axisName);
  if (axisName == m.x) return CrossInput::GetAxis("Mouse X");
  if (axisName == m.y) return CrossInput::GetAxis("Mouse Y");
  return Input::GetAxis(axisName);
}

PT_COMPONENT(CineCamera) {
  t.field("TouchXInputMapTo", &CineCamera::TouchXInputMapTo);
  t.field("TouchYInputMapTo", &CineCamera::TouchYInputMapTo);
  t.field("TouchSensitivityX", &CineCamera::TouchSensitivityX);
  t.field("TouchSensitivityY", &CineCamera::TouchSensitivityY);
}

}  // namespace pt
