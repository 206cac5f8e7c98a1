#pragma once

namespace tumble {

// Registers the animation components with the type registry, for scene files and the inspector.
void RegisterAnimTypes();

}  // namespace tumble
