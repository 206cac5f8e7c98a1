#include "app/Registration.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "sample/Blinker.h"
#include "sample/Hopper.h"
#include "sample/Spinner.h"

namespace tumble {

void RegisterAllTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<Camera>("Camera");

  r.Register<Blinker>("Blinker");
  r.Register<Hopper>("Hopper");
  r.Register<Spinner>("Spinner");
}

}  // namespace tumble
