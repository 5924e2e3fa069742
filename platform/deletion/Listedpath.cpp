/*
 * Checks that a listed path lies below the temporary directory and splits the rest into parent
 * directory and entry name, refusing any component that could lead elsewhere.
 */
#include "platform/deletion/Listedpath.h"

#include "platform/Pathcomponents.h"

namespace platform {

bool IsPlainName(std::string_view component) {
    return !component.empty() && component != "." && component != ".."
           && component.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::optional<ListedPath> SplitListedPath(std::string_view tempDirectory, std::string_view path) {
    // The trailing '/' makes the prefix match whole components, so "/tmp/" never matches
    // "/tmpx/a".
    if (tempDirectory.empty() || tempDirectory.back() != '/' || !path.starts_with(tempDirectory)) return std::nullopt;
    const std::string_view relative = path.substr(tempDirectory.size());
    if (relative.empty()) return ListedPath{};
    if (!ForEachComponent(relative, IsPlainName)) return std::nullopt;
    const std::size_t slash = relative.rfind('/');
    // "a" gives parent "" and name "a"; "a/b/c" gives "a/b" and "c".
    if (slash == std::string_view::npos) return ListedPath{{}, relative};
    return ListedPath{relative.substr(0, slash), relative.substr(slash + 1)};
}

}  // namespace platform
