#include "platform/Runtimedirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

// What Qt takes as a runtime directory: the user's own directory, not a link,
// with mode 0700. It replaces anything else by one inside $TMPDIR.
bool IsUsersPrivateDirectory(const std::string& path) {
    struct stat status {};
    return path.starts_with('/') && lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == geteuid() && (status.st_mode & 07777) == 0700;
}

std::string CacheHome() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return cache;
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.cache" : std::string();
}

}  // namespace

void PrepareRuntimeDirectory() {
    if (const char* value = std::getenv("XDG_RUNTIME_DIR"); value && IsUsersPrivateDirectory(value)) return;
    const std::string session = "/run/user/" + std::to_string(geteuid());
    if (IsUsersPrivateDirectory(session)) {
        setenv("XDG_RUNTIME_DIR", session.c_str(), 1);
        return;
    }
    const std::string cache = CacheHome();
    if (cache.empty()) return;
    const std::string own = cache + "/vellimor-runtime";
    mkdir(cache.c_str(), 0700);  // a new account may have no cache directory yet
    if ((mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsUsersPrivateDirectory(own))
        setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
}

}  // namespace platform
