#pragma once

namespace tumble {

enum class PointerEventType { Down, Move, Up };

}  // namespace tumble
