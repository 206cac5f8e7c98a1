#pragma once

namespace tumble {

// Registers the audio components with the type registry, for scene files and the inspector.
void RegisterAudioTypes();

}  // namespace tumble
