#pragma once

#include <string_view>

namespace platform {

// Calls `visit(component)` for each component of a relative path ("", "a" or
// "a/b"; empty components of "a//b" or "a/" included) until it returns false.
// Returns whether every call returned true; "" has no components.
template <typename Visit>
bool ForEachComponent(std::string_view relative, Visit visit) {
    if (relative.empty()) return true;
    for (std::size_t start = 0;;) {
        const std::size_t slash = relative.find('/', start);
        if (!visit(relative.substr(start, slash - start))) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

}  // namespace platform
