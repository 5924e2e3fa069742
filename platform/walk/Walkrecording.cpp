/*
 * Subdirectory and File append records to one string, each record a kind byte, a NUL-ended text
 * and, for a file, the raw bytes of its size and identity. SetDirectory writes a directory record
 * only when the directory changes, so entries that follow one another in the same directory share
 * one. Replay decodes the records in order and passes each entry on with the last directory seen.
 */
#include "platform/walk/Walkrecording.h"

#include <cstring>

namespace platform {

void WalkRecording::Subdirectory(std::string_view directory, std::string_view name) {
    SetDirectory(directory);
    Data.push_back(SubdirectoryRecord);
    Data.append(name).push_back('\0');
}

void WalkRecording::File(std::string_view directory, std::string_view name, std::int64_t size, FileIdentity identity) {
    SetDirectory(directory);
    Data.push_back(FileRecord);
    Data.append(name).push_back('\0');
    // Size and identity are stored as raw bytes; Replay reads them back with memcpy, which needs
    // no alignment.
    Data.append(reinterpret_cast<const char*>(&size), sizeof size);
    Data.append(reinterpret_cast<const char*>(&identity), sizeof identity);
}

void WalkRecording::Replay(WalkVisitor& visitor) const {
    std::string_view directory;
    for (std::size_t at = 0; at < Data.size();) {
        // Any kind other than 'D' or 'S' is read as a file record.
        const char kind = Data[at++];
        const std::string_view text(Data.data() + at);
        at += text.size() + 1;
        if (kind == DirectoryRecord) {
            directory = text;
        } else if (kind == SubdirectoryRecord) {
            visitor.Subdirectory(directory, text);
        } else {
            std::int64_t size;
            FileIdentity identity;
            std::memcpy(&size, Data.data() + at, sizeof size);
            at += sizeof size;
            std::memcpy(&identity, Data.data() + at, sizeof identity);
            at += sizeof identity;
            visitor.File(directory, text, size, identity);
        }
    }
}

void WalkRecording::Clear() {
    // Swapping with an empty string releases the memory, which clear() alone would keep.
    std::string().swap(Data);
    HasDirectory = false;
}

void WalkRecording::SetDirectory(std::string_view directory) {
    // Compared with the last directory stored in Data: two files of "/tmp/a/" in a row give one
    // 'D' record followed by two 'F' records.
    if (HasDirectory && Data.compare(DirectoryAt, DirectoryLength, directory) == 0) return;
    Data.push_back(DirectoryRecord);
    // DirectoryAt points at where the directory's text begins, just after its kind byte.
    DirectoryAt = Data.size();
    DirectoryLength = directory.size();
    HasDirectory = true;
    Data.append(directory).push_back('\0');
}

}  // namespace platform
