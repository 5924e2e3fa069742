#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Fileidentity.h"
#include "platform/deletion/Keptreason.h"

// What a clearing kept and why, found again by the identity of the file that
// stayed under each name once the directory is listed anew; the processes
// named by the reasons, with the names /proc gave them while they ran.
class KeptFiles {
public:
    void Add(platform::FileIdentity stays, platform::KeptFile kept);
    void NameHolder(std::int32_t pid, std::string name);
    // Sorts what was added; call once, before the first Find.
    void Finish();

    // The reason the file of this identity stayed; KeptReason::None when it was not kept.
    platform::KeptFile Find(platform::FileIdentity identity) const;
    // The holder's program name, empty when /proc did not tell it.
    std::string HolderName(std::int32_t pid) const;
    // How many kept files had this reason.
    std::size_t Count(platform::KeptReason reason) const { return Counts[static_cast<std::size_t>(reason)]; }
    std::size_t Size() const { return Entries.size(); }

private:
    std::vector<std::pair<platform::FileIdentity, platform::KeptFile>> Entries;
    std::vector<std::pair<std::int32_t, std::string>> Holders;
    std::array<std::size_t, platform::KeptReasonCount> Counts{};
};
