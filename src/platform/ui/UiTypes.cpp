/*
 * Fills the shared type registry with the UI components, so that code holding only a type's name
 * can find the class. It has to run before a scene that uses these names is loaded.
 */
#include "platform/ui/UiTypes.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchButton.h"
#include "platform/ui/TouchControls.h"
#include "platform/ui/TouchLookPad.h"
#include "platform/ui/TouchStick.h"

namespace tumble {

void RegisterUiTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  // The string is the name scene data uses, so changing one breaks the scenes that contain it.
  r.Register<Canvas>("Canvas");
  r.Register<RectTransform>("RectTransform");
  r.Register<Image>("Image");
  r.Register<RawImage>("RawImage");
  r.Register<Text>("Text");
  r.Register<Button>("Button");
  r.Register<TouchControls>("TouchControls");
  r.Register<TouchStick>("TouchStick");
  r.Register<TouchButton>("TouchButton");
  r.Register<TouchLookPad>("TouchLookPad");
}

}  // namespace tumble
