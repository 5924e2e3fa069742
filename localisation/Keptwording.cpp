/*
 * KeptReasonText maps a kept file's reason to a ProgramTexts sentence, filling in the pid and
 * holder name where they are known. KeptSummaryLines adds KeptFiles' per-reason counts into seven
 * fixed groups and words each group that has files as one line, in group order.
 */
#include "localisation/Keptwording.h"

#include <array>
#include <initializer_list>

#include "localisation/Programtexts.h"

using platform::KeptReason;

namespace {

QString Text(const char* key, int language) {
    return ProgramTexts::Lookup(QLatin1String(key), language);
}

QString InUseText(platform::KeptFile kept, const QString& holder, int language) {
    // Pid 0 means no process is known, so the group wording is used instead.
    if (kept.Pid == 0) return Text("KeptGroup|InUse", language);
    // A pid without a name gets the wording that shows only the number.
    if (holder.isEmpty()) return Text("Kept|InUseProcess", language).arg(kept.Pid);
    return Text("Kept|InUse", language).arg(holder, QString::number(kept.Pid));  // one pass: a name may hold "%2"
}

// The groups of the summary: a few lines say enough without a window.
struct Group {
    const char* Key;
    std::initializer_list<KeptReason> Reasons;
};

const std::array<Group, 7>& Groups() {
    // Built on the first call; the array's order is the order of the summary lines. Each reason
    // except None appears in exactly one group, so each kept file is counted once.
    static const std::array<Group, 7> groups{{
        {"KeptGroup|InUse", {KeptReason::InUse, KeptReason::InUseUnseen, KeptReason::Socket}},
        {"KeptGroup|LockFile", {KeptReason::LockFile}},
        {"KeptGroup|Special", {KeptReason::Special}},
        {"KeptGroup|Changed", {KeptReason::Changed}},
        {"KeptGroup|Refused", {KeptReason::NoPermission, KeptReason::ReadOnlyFileSystem, KeptReason::Protected}},
        {"KeptGroup|Undecided", {KeptReason::Undecided}},
        {"KeptGroup|Stopped", {KeptReason::Stopped}},
    }};
    return groups;
}

}  // namespace

QString KeptReasonText(platform::KeptFile kept, const QString& holder, int language) {
    switch (kept.Reason) {
        case KeptReason::None:
            return QString();
        case KeptReason::InUse:
            return InUseText(kept, holder, language);
        case KeptReason::InUseUnseen:
            return Text("Kept|InUseUnseen", language);
        case KeptReason::LockFile:
            // Names the lock's process when a pid is known; otherwise the group wording is used.
            return kept.Pid ? Text("Kept|LockFile", language).arg(kept.Pid) : Text("KeptGroup|LockFile", language);
        case KeptReason::Socket:
            return Text("Kept|Socket", language);
        case KeptReason::Changed:
            return Text("Kept|Changed", language);
        case KeptReason::NoPermission:
            return Text("Kept|NoPermission", language);
        case KeptReason::ReadOnlyFileSystem:
            return Text("Kept|ReadOnlyFileSystem", language);
        case KeptReason::Protected:
            return Text("Kept|Protected", language);
        case KeptReason::Undecided:
            return Text("Kept|Undecided", language);
        case KeptReason::Special:
            return Text("Kept|Special", language);
        case KeptReason::Stopped:
            return Text("Kept|Stopped", language);
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

QStringList KeptSummaryLines(const KeptFiles& kept, int language) {
    QStringList lines;
    for (const Group& group : Groups()) {
        std::size_t count = 0;
        // For example, 2 InUse and 1 Socket make 3, worded under the in-use group.
        for (KeptReason reason : group.Reasons) count += kept.Count(reason);
        if (count == 0) continue;
        const QString what = Text(group.Key, language);
        // Exactly one file takes its own wording; any other count is inserted as a number.
        lines << (count == 1 ? Text("KeptSummary|OneFile", language).arg(what)
                             : Text("KeptSummary|Files", language).arg(count).arg(what));
    }
    return lines;
}
