/*
 * Wraps fnmatch without flags; copying the view gives it the terminating null it needs.
 */
#include "platform/Filenamepattern.h"

#include <fnmatch.h>

namespace platform {

bool MatchesFilenamePattern(const std::string& pattern, std::string_view name) {
    return fnmatch(pattern.c_str(), std::string(name).c_str(), 0) == 0;
}

}  // namespace platform
