/*
 * Puts AudioSource into the shared type registry under the name "AudioSource".
 */
#include "platform/audio/AudioTypes.h"

#include "platform/audio/AudioSource.h"
#include "platform/reflect/TypeRegistry.h"

namespace tumble {

void RegisterAudioTypes() { TypeRegistry::Instance().Register<AudioSource>("AudioSource"); }

}  // namespace tumble
