#pragma once

#include <memory>
#include <string>

#include "platform/core/SceneRunner.h"
#include "platform/sceneio/SceneLoader.h"

namespace tumble::bench {

// Loads a real scene the way the game does (types, project settings, input map), headless.
std::unique_ptr<SceneRunner> LoadScene(const std::string& name, SceneLoader*& loaderOut);

// Resident memory of this process in kilobytes, from /proc.
long ResidentKilobytes();

}  // namespace tumble::bench
