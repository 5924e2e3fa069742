/*
 * Reads whole files below a directory descriptor and pulls fields out of single lines of
 * /proc/<pid>/maps and /proc/net/unix. Both line parsers walk a line with NextToken, which takes
 * one space-separated field at a time off a view that it shortens in place. ParseNumber turns
 * fields into numbers and accepts only text that is a number in full. The returned socket path is
 * a view into the caller's line, so it is valid only as long as that line is.
 */
#include "platform/inuse/Procreading.h"
#include "platform/Descriptor.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// Takes the next blank-separated token off the front of `text`.
std::string_view NextToken(std::string_view& text) {
    // Runs of spaces count as one separator. With only spaces left, the token is empty and the
    // text becomes empty, so later calls keep giving empty tokens.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view token = text.substr(0, end);
    text.remove_prefix(end);
    return token;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // An empty token, as a missing field gives, never parses, and text such as "12x" fails the end
    // check.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> ReadProcFile(int directoryFd, const char* name) {
    const Descriptor file(openat(directoryFd, name, O_RDONLY | O_CLOEXEC));
    const int fd = file.Get();
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[16384];
    // The loop reads in pieces until read returns 0, so the length of the content need not be
    // known beforehand.
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    // A read error discards everything, even when some data had already arrived.
    if (got < 0) return std::nullopt;
    return text;
}

std::optional<std::pair<dev_t, ino_t>> MappedFile(std::string_view mapsLine) {
    for (int skipped = 0; skipped < 3; ++skipped)  // address range, permissions, offset
        NextToken(mapsLine);
    // Example: the device field "fd:01" is hexadecimal and gives major 253 and minor 1.
    const std::string_view device = NextToken(mapsLine);
    const std::size_t colon = device.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto major = ParseNumber<unsigned>(device.substr(0, colon), 16);
    const auto minor = ParseNumber<unsigned>(device.substr(colon + 1), 16);
    const auto inode = ParseNumber<unsigned long long>(NextToken(mapsLine), 10);
    // Inode 0 marks an anonymous mapping, which has no file behind it.
    if (!major || !minor || !inode || *inode == 0) return std::nullopt;
    return std::pair<dev_t, ino_t>{makedev(*major, *minor), static_cast<ino_t>(*inode)};
}

std::optional<std::string_view> ListeningSocketPath(std::string_view unixLine) {
    constexpr unsigned long acceptingConnections = 0x10000;  // __SO_ACCEPTCON
    NextToken(unixLine);                                     // kernel address
    NextToken(unixLine);                                     // reference count
    NextToken(unixLine);                                     // protocol
    const auto flags = ParseNumber<unsigned long>(NextToken(unixLine), 16);
    for (int skipped = 0; skipped < 3; ++skipped)  // type, state, inode
        NextToken(unixLine);
    // The path follows the inode after exactly one space. A line that ends after the inode fails
    // the size check, and a size of at least 2 also keeps the path non-empty before its front is
    // read.
    if (!flags || !(*flags & acceptingConnections) || unixLine.size() < 2 || unixLine[0] != ' ') return std::nullopt;
    const std::string_view path = unixLine.substr(1);
    if (path.front() != '/')  // abstract (no file on disk) or relative (to an unknown directory)
        return std::nullopt;
    return path;
}

}  // namespace platform
