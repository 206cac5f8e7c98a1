/*
 * Registers the animator component under the name "Animator".
 */
#include "platform/anim/AnimTypes.h"

#include "platform/anim/Animator.h"
#include "platform/reflect/TypeRegistry.h"

namespace tumble {

void RegisterAnimTypes() { TypeRegistry::Instance().Register<Animator>("Animator"); }

}  // namespace tumble
