#pragma once

#include "platform/walk/Directorywalk.h"

#include <string>

namespace platform {

// What a helper thread found in a subtree, kept in the walk's order until the
// calling thread passes it on: for each directory its path once, then its
// entries.
class WalkRecording : public WalkVisitor {
public:
    void Subdirectory(std::string_view directory, std::string_view name) override;
    void File(std::string_view directory, std::string_view name, std::int64_t size, FileIdentity identity) override;

    // Passes everything recorded on to `visitor`, in the order it came.
    void Replay(WalkVisitor& visitor) const;
    void Clear();

private:
    static constexpr char DirectoryRecord = 'D', SubdirectoryRecord = 'S', FileRecord = 'F';

    void SetDirectory(std::string_view directory);

    std::string Data;
    bool HasDirectory = false;
    std::size_t DirectoryAt = 0, DirectoryLength = 0;  // the directory of the last entries
};

}  // namespace platform
