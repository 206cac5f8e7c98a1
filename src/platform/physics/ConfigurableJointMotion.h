#pragma once

#include "platform/reflect/FieldCodec.h"

namespace tumble {

// Freedom of one joint axis. Linear axes are Locked or Free; Limited is for the angular axes.
enum class ConfigurableJointMotion { Locked, Limited, Free };

template <>
struct EnumNames<ConfigurableJointMotion> {
  static constexpr const char* names[] = {"Locked", "Limited", "Free"};
};

}  // namespace tumble
