#pragma once

namespace tumble {

enum class CursorLockMode { None, Locked };

}  // namespace tumble
