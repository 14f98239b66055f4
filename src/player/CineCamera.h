#pragma once
// Answers the orbit camera's axes with touch look input while a finger is down, and with the
// platform's own axes otherwise.
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace pt {

class CineCamera : public Component {
 public:
  std::string TouchXInputMapTo = "Mouse X";
  std::string TouchYInputMapTo = "Mouse Y";
  float TouchSensitivityX = 10;  // declared settings that nothing reads
  float TouchSensitivityY = 10;

  void Start() override;
  void Update() override;

  // The function installed in the virtual-camera library.
  float GetInputAxis(std::string_view axisName) const;

 private:
  // The installed function outlives this component (nothing uninstalls it), so it reads the
  // axis names from here rather than from the component.
  struct Mapping {
    std::string x, y;
  };
  static float Answer(const Mapping& m, std::string_view axisName);
  void Sync();

  std::shared_ptr<Mapping> mapping_ = std::make_shared<Mapping>();
};

}  // namespace pt
