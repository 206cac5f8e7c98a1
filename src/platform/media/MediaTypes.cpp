/*
 * Binds the name "VideoPlayer" to its class in the shared TypeRegistry instance.
 */
#include "platform/media/MediaTypes.h"

#include "platform/media/VideoPlayer.h"
#include "platform/reflect/TypeRegistry.h"

namespace tumble {

void RegisterMediaTypes() { TypeRegistry::Instance().Register<VideoPlayer>("VideoPlayer"); }

}  // namespace tumble
