/*
 * Recognises lock and process-ID files by name and tells whether the process whose ID such a file
 * holds still runs. LiveLockFileProcess checks the size with fstat and reads at most 64 bytes from
 * offset 0. It passes them to LockFileProcess to parse, then asks IsAlive about the result.
 */
#include "platform/inuse/Lockfile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Serves both as the size past which a file names no process and as the length of the read buffer.
constexpr std::size_t MaxLockFileSize = 64;

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// When the text is all blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// text is removed; either direction leaves it empty.
void TrimBlanks(std::string_view& text, bool front) {
    constexpr std::string_view blanks = " \t";
    if (front)
        text.remove_prefix(std::min(text.find_first_not_of(blanks), text.size()));
    else
        text.remove_suffix(text.size() - (text.find_last_not_of(blanks) + 1));
}

bool IsAlive(pid_t pid, bool ownPidNamespace) {
    // EPERM: it runs, as another user; ESRCH in a namespace of our own: perhaps outside it
    return kill(pid, 0) == 0 || errno == EPERM || (errno == ESRCH && ownPidNamespace);
}

}  // namespace

bool IsLockFileName(std::string_view name) {
    return EndsWith(name, ".lock") || EndsWith(name, "-lock") || EndsWith(name, ".pid");
}

// Example: "1234 \r\n" loses its line end and then its blank, and parses to 1234; "12a" stops
// parsing at 'a', so the end check fails and nothing is returned.
std::optional<pid_t> LockFileProcess(std::string_view content) {
    if (EndsWith(content, "\r\n"))
        content.remove_suffix(2);
    else if (EndsWith(content, "\n"))
        content.remove_suffix(1);
    TrimBlanks(content, true);
    TrimBlanks(content, false);
    long long pid = 0;
    const auto [end, error] = std::from_chars(content.data(), content.data() + content.size(), pid, 10);
    // from_chars takes a sign; a lock file holds none, and 0 or less names no single process.
    if (content.empty() || content.front() == '-' || error != std::errc() || end != content.data() + content.size()
        || pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

std::optional<pid_t> LiveLockFileProcess(int fd, bool ownPidNamespace) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return std::nullopt;
    // Gives 0 rather than nothing: the file could be examined, but it is too large to hold only a
    // process ID.
    if (status.st_size > static_cast<off_t>(MaxLockFileSize)) return 0;
    char buffer[MaxLockFileSize];
    // pread reads from the start without moving the descriptor's file position.
    const ssize_t got = pread(fd, buffer, sizeof buffer, 0);
    if (got < 0) return std::nullopt;
    const auto pid = LockFileProcess(std::string_view(buffer, static_cast<std::size_t>(got)));
    return pid && IsAlive(*pid, ownPidNamespace) ? *pid : 0;
}

}  // namespace platform
