#pragma once

namespace tumble {

// Registers the media components with the type registry, for scene files and the inspector.
void RegisterMediaTypes();

}  // namespace tumble
