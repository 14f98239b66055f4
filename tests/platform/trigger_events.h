#pragma once
// What a trigger test heard, one "enter Gate" / "stay Gate" / "exit Gate" line per callback.
#include <string>
#include <vector>

namespace pt {

// Runs of the same event collapsed: "enter Gate, stay Gate x12, exit Gate".
inline std::string Summary(const std::vector<std::string>& events) {
  std::string out;
  for (size_t i = 0; i < events.size();) {
    size_t j = i;
    while (j < events.size() && events[j] == events[i]) ++j;
    if (!out.empty()) out += ", ";
    out += events[i];
    if (j - i > 1) out += " x" + std::to_string(j - i);
    i = j;
  }
  return out;
}

}  // namespace pt
