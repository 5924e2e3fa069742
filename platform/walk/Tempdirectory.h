#pragma once

#include <string>

namespace platform {

// The directory $TMPDIR names when it is an absolute path, whether or not it
// can be used: the user named it, so no other directory is cleared in its
// place. "/tmp" when $TMPDIR is unset, empty or relative. Always ending in '/'.
std::string TemporaryDirectory();

}  // namespace platform
