// The name-entry screen of a new record holder.
#pragma once

#include <string>

// At most 11 characters, code page 437.
extern std::string TypedName;

// Flash to white, the screen, the key loop until Enter; Alt+X leaves through
// the farewell.
void NameEntry();
