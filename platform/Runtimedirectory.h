#pragma once

namespace platform {

// Without a usable XDG_RUNTIME_DIR (unset, or not the user's own private
// directory), Qt makes a runtime directory inside the temporary directory: a
// trace in the very directory the program lists and clears. Points
// XDG_RUNTIME_DIR at the user's own runtime directory (/run/user/<uid>)
// or, where there is none, at a private one in the user's cache. Call it
// before the application object is made.
void PrepareRuntimeDirectory();

}  // namespace platform
