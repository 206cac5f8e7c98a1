#pragma once

namespace tumble {

// Registers every UI component type under its class name, for scene files and the app.
void RegisterUiTypes();

}  // namespace tumble
