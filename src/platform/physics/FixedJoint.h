#pragma once

#include "platform/physics/Joint.h"

namespace tumble {

// Holds this object's body rigidly to connectedBody, or in place when there is none.
// Added at run time it takes the bodies' poses at the next step.
class FixedJoint : public Joint {
 public:
  static void Reflect(TypeBuilder<FixedJoint>& t);

 protected:
  Layout Describe() const override;
};

}  // namespace tumble
