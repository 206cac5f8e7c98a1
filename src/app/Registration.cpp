#include "app/Registration.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "sample/Blinker.h"
#include "sample/DebugMarkers.h"
#include "sample/Hopper.h"
#include "sample/Spinner.h"

namespace tumble {

void RegisterAllTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<Camera>("Camera");
  r.Register<Light>("Light");
  r.Register<MeshRenderer>("MeshRenderer");
  r.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");

  r.Register<Blinker>("Blinker");
  r.Register<DebugMarkers>("DebugMarkers");
  r.Register<Hopper>("Hopper");
  r.Register<Spinner>("Spinner");
}

}  // namespace tumble
