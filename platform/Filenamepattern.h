#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether `name` matches the wildcard `pattern` ("*", "?" and "[...]" as in
// the shell, except that a leading dot needs no match of its own).
bool MatchesFilenamePattern(const std::string& pattern, std::string_view name);

}  // namespace platform
