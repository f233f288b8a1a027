/*
 * Holds the table of named scenes and looks one up by exact name, giving null when none matches.
 */
#include "engine/frontend/scene_list.h"

namespace z9::frontend {

const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {
      {"desktop", "windows, title bars in patterns, text, lines, polygons and icons",
       &DrawDesktopScene},
      {"pointer",
       "pointer shapes at marked positions, corners and edges; one picture per position",
       &DrawPointerScene, PointerFrameCount(), &ShowPointerFrame},
  };
  return scenes;
}

const Scene* FindScene(const std::string& name) {
  // Pointers into the table stay valid, since it is built once and never changed.
  for (const Scene& s : Scenes())
    if (name == s.name) return &s;
  return nullptr;
}

}  // namespace z9::frontend
