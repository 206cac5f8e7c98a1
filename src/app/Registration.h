#pragma once

namespace tumble {

// Every component type that scene files can name, registered in one place.
void RegisterAllTypes();

}  // namespace tumble
