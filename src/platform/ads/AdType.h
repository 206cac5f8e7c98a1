#pragma once

namespace tumble {

// The kinds of interstitial an SDK can be asked to load. Automatic lets the SDK choose; it
// is the only kind this game asks for.
enum class AdType { Automatic };

}  // namespace tumble
