/*
 * Only a $TMPDIR starting with '/' replaces "/tmp", and the slash is added only when missing, so
 * "/tmp/" stays as it is.
 */
#include "platform/walk/Tempdirectory.h"

#include <cstdlib>

namespace platform {

std::string TemporaryDirectory() {
    std::string directory = "/tmp";
    if (const char* value = std::getenv("TMPDIR"); value && value[0] == '/') directory = value;
    if (directory.back() != '/') directory.push_back('/');
    return directory;
}

}  // namespace platform
