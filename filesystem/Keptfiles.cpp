/*
 * KeptFiles collects kept files and holder names in arrival order and counts every reason. Finish
 * then sorts both lists by key so that Find and HolderName can binary-search them.
 */
#include "filesystem/Keptfiles.h"

#include <algorithm>

void KeptFiles::Add(platform::FileIdentity stays, platform::KeptFile kept) {
    // Every kept file is counted, even one whose identity is unknown and so gets no entry; Count
    // may therefore add up to more than Size.
    ++Counts[static_cast<std::size_t>(kept.Reason)];
    if (stays.Known()) Entries.emplace_back(stays, kept);
}

void KeptFiles::NameHolder(std::int32_t pid, std::string name) {
    Holders.emplace_back(pid, std::move(name));
}

void KeptFiles::Finish() {
    const auto byIdentity = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(Entries.begin(), Entries.end(), byIdentity);
    std::sort(Holders.begin(), Holders.end(), byIdentity);
}

platform::KeptFile KeptFiles::Find(platform::FileIdentity identity) const {
    const auto at =
        std::lower_bound(Entries.begin(), Entries.end(), identity,
                         [](const auto& entry, const platform::FileIdentity& id) { return entry.first < id; });
    // On a miss the default KeptFile comes back, which has no reason.
    return at != Entries.end() && at->first == identity ? at->second : platform::KeptFile{};
}

std::string KeptFiles::HolderName(std::int32_t pid) const {
    const auto at = std::lower_bound(Holders.begin(), Holders.end(), pid,
                                     [](const auto& holder, std::int32_t id) { return holder.first < id; });
    // An empty name comes back for a pid that was never named.
    return at != Holders.end() && at->first == pid ? at->second : std::string();
}
