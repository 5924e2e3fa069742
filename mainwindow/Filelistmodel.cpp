/*
 * Serves the file list to a list view with one row per listed path. data turns each row's raw
 * bytes into display text with DisplayPath, and builds the tooltip and accessible description from
 * the row's size and kept reason through Description. KeptRows is built once per listing, possibly
 * away from the window's thread, from the listing and the set of files a clearing kept. It stores
 * a reason per row, runs of process IDs and holders' names in compact sorted vectors, and the
 * model asks it row by row. SetPaths replaces paths, sizes and reasons together inside one model
 * reset, while SetLanguage refreshes only the text roles. FileListDelegate gives each row a
 * nominal width and a height tall enough for any script.
 */
#include "mainwindow/Filelistmodel.h"

#include "platform/ui/Lineheight.h"
#include <algorithm>

#include "localisation/Filedescription.h"
#include "localisation/Keptwording.h"
#include "mainwindow/Glyphs.h"

using platform::KeptReason;

namespace {

// Only the in-use and lock-file reasons carry a process ID; for every other reason Kept reports
// pid 0 without searching.
bool HasPid(KeptReason reason) {
    return reason == KeptReason::InUse || reason == KeptReason::LockFile;
}

}  // namespace

// A flat list: a valid parent index has no child rows.
int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ListedPaths.Count());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // An index past the end, such as a stale index left over from before a reset, gets an empty
    // QVariant instead of reading outside the listing.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= ListedPaths.Count()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:  // a screen reader reads the whole path, however the row shortens it on screen
            return DisplayPath(ListedPaths[row]);
        case Qt::ToolTipRole:
            // The tooltip is built from the same plain text that the accessible description
            // returns.
            return FileToolTip(Description(row));
        case Qt::AccessibleDescriptionRole:
            return Description(row);
        case Qt::DecorationRole:
            // A row that was not kept gets no decoration.
            if (Kept(row).Reason == KeptReason::None) return {};
            // The mark icon is made when the first kept row is drawn and then cached in the
            // mutable member, because data() is const.
            if (Mark.isNull()) Mark = KeptMarkIcon();
            return Mark;
        default:
            return {};
    }
}

// Example: a style hint height of 20 with a font line of 16 and a line height of 19 for every
// script gives 20 - 16 + 19 = 23. qMax keeps the result from ever falling below the style's own
// hint.
QSize FileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The list makes each row as wide as the widest hint or itself, whichever is more.
    // Every row is as tall as the first (uniform sizes), tall enough for any script in it.
    const int hint = QStyledItemDelegate::sizeHint(option, index).height();
    return {1, qMax(hint, hint - option.fontMetrics.height() + platform::LineHeightForEveryScript(option.font))};
}

// KeptRows are built only when `kept` is given and holds at least one file; otherwise every row
// counts as not kept.
void FileListModel::SetPaths(PathList paths, SizeList sizes, const KeptFiles* kept) {
    KeptRows rows = kept && kept->Size() > 0 ? KeptRows(paths, *kept) : KeptRows();
    // `paths` is read by KeptRows on the line before, so it must not be moved until that
    // construction is finished.
    SetPaths(std::move(paths), std::move(sizes), std::move(rows));
}

void FileListModel::SetPaths(PathList paths, SizeList sizes, KeptRows kept) {
    // The reset brackets the swap so that attached views drop all their old indexes and row counts
    // before the new listing appears.
    beginResetModel();
    ListedPaths = std::move(paths);
    ListedSizes = std::move(sizes);
    // A size list whose length differs from the path count is dropped entirely. Every row then
    // shows no size rather than a size that belongs to another row.
    if (ListedSizes.size() != ListedPaths.Count()) ListedSizes.clear();
    // Frees spare capacity, so the capacity that MemoryUsed counts is what the sizes really hold.
    ListedSizes.shrink_to_fit();
    Reasons = std::move(kept);
    endResetModel();
}

void FileListModel::SetLanguage(int language) {
    // Setting the same language again emits no signal.
    if (language == Language) return;
    Language = language;
    // Only the tooltip and accessible description depend on the language. The check for an empty
    // listing keeps index(rowCount() - 1) from being index(-1).
    if (!ListedPaths.Empty())
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

QString FileListModel::Description(std::size_t row) const {
    const platform::KeptFile kept = Kept(row);
    // A size of -1 is passed when no sizes are known for this listing.
    const std::int64_t size = row < ListedSizes.size() ? ListedSizes[row] : -1;
    // The holder's name is empty for pid 0 or for a pid with no known name, and KeptReasonText
    // receives it that way.
    return FileDescription(DisplayPath(ListedPaths[row]), size,
                           KeptReasonText(kept, Reasons.HolderName(kept.Pid), Language), Language);
}

std::size_t FileListModel::MemoryUsed() const {
    // An estimate based on capacities: the vectors' reserved space plus the path and reason
    // storage; it does not count the fixed overhead of each container.
    return ListedPaths.MemoryUsed() + ListedSizes.capacity() * sizeof(std::int64_t) + Reasons.MemoryUsed();
}

// Example: rows 0 (InUse, pid 100), 1 (not kept), 2 (LockFile, 100) and 3 (InUse, 200) give the
// runs (0, 100) and (3, 200), with holders for 100 and 200.
KeptRows::KeptRows(const PathList& paths, const KeptFiles& kept) {
    // With nothing kept, all three vectors stay empty, and Kept then returns the default for every
    // row.
    if (kept.Size() == 0) return;
    // Every row starts as not kept; only rows whose identity KeptFiles knows get a reason.
    Reasons.resize(paths.Count(), KeptReason::None);
    bool any = false;
    for (const PathList::Entry entry : paths) {
        const platform::KeptFile file = kept.Find(entry.Identity());
        Reasons[entry.Index()] = file.Reason;
        any = any || file.Reason != KeptReason::None;
        // A new run starts only when the pid differs from the last run's pid. Rows in between that
        // carry no pid do not end a run, because Kept consults the runs only for rows with a
        // pid-bearing reason.
        if (HasPid(file.Reason) && (PidRuns.empty() || PidRuns.back().second != file.Pid))
            PidRuns.emplace_back(static_cast<std::uint32_t>(entry.Index()), file.Pid);
    }
    // When Reasons is emptied here, Kept's bounds check returns the default for every row.
    if (!any) Reasons = {};  // a listing in which nothing stayed costs nothing
    PidRuns.shrink_to_fit();
    // The distinct pids are sorted and duplicates removed, so that HolderName can binary-search
    // them and each process's name is fetched and stored once rather than once per row.
    std::vector<std::int32_t> pids;
    for (const auto& run : PidRuns) pids.push_back(run.second);
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    // The name from KeptFiles is a std::string and is decoded as UTF-8 into the QString.
    for (std::int32_t pid : pids) Holders.emplace_back(pid, QString::fromStdString(kept.HolderName(pid)));
}

// Kept's binary search relies on PidRuns being in rising row order.
platform::KeptFile KeptRows::Kept(std::size_t row) const {
    // This covers both a row past the end and a listing with no kept rows, where Reasons is empty.
    if (row >= Reasons.size()) return {};
    const KeptReason reason = Reasons[row];
    if (!HasPid(reason)) return {reason, 0};
    // upper_bound finds the first run that starts after `row`; the run just before it is the one
    // covering the row. In the example above, row 2 finds (3, 200), steps back to (0, 100), and so
    // gets pid 100.
    const auto run = std::upper_bound(PidRuns.begin(), PidRuns.end(), row,
                                      [](std::size_t r, const auto& entry) { return r < entry.first; });
    // If no run starts at or before the row, the pid is 0.
    return {reason, run == PidRuns.begin() ? 0 : std::prev(run)->second};
}

// Holders is sorted by pid by the constructor, which lower_bound needs.
QString KeptRows::HolderName(std::int32_t pid) const {
    const auto at = std::lower_bound(Holders.begin(), Holders.end(), pid,
                                     [](const auto& holder, std::int32_t id) { return holder.first < id; });
    // A pid that is not found, or a pid of 0, gives an empty QString.
    return at != Holders.end() && at->first == pid ? at->second : QString();
}

// Counts each vector's capacity plus the character capacity of every holder name; the fixed
// overhead of each QString is not counted.
std::size_t KeptRows::MemoryUsed() const {
    std::size_t holders = Holders.capacity() * sizeof(Holders[0]);
    for (const auto& holder : Holders) holders += static_cast<std::size_t>(holder.second.capacity()) * sizeof(QChar);
    return Reasons.capacity() * sizeof(KeptReason) + PidRuns.capacity() * sizeof(PidRuns[0]) + holders;
}

namespace {

// Writes two lowercase hex digits, padded with zeros: 0x1b becomes "\x1b" and 0xff becomes "\xff".
void AppendEscapedByte(QString& out, unsigned char byte) {
    out += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

// Newline, tab and carriage return get their short escapes, so that any path stays on one row.
void AppendCharacter(QString& out, char32_t c) {
    switch (c) {
        case U'\n':
            out += QStringLiteral("\\n");
            return;
        case U'\t':
            out += QStringLiteral("\\t");
            return;
        case U'\r':
            out += QStringLiteral("\\r");
            return;
        default:
            break;
    }
    // Other C0 control characters and DEL become \xNN, so U+0007 becomes "\x07". Every other code
    // point is appended as the character itself.
    if (c < 0x20 || c == 0x7f)
        AppendEscapedByte(out, static_cast<unsigned char>(c));
    else
        out += QString::fromUcs4(&c, 1);
}

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t Utf8SequenceLength(std::string_view s, char32_t& c) {
    // Reads byte i as unsigned, so that bytes of 0x80 and above compare correctly against the
    // masks.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    std::size_t length;
    char32_t minimum;
    // A byte below 0x80 is ASCII and forms a whole character by itself.
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xe0) == 0xc0) {
        // A lead byte of the form 110xxxxx starts a two-byte sequence. The minimum of 0x80 rejects
        // overlong forms; for example, C0 80 decodes to 0, which is below 0x80.
        length = 2, c = lead & 0x1f, minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, c = lead & 0x0f, minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte (10xxxxxx) or a byte from 0xF8 to 0xFF cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the input is invalid.
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // Each following byte must have the form 10xxxxxx and adds 6 bits to the code point.
        if ((b(i) & 0xc0) != 0x80) return 0;
        c = (c << 6) | (b(i) & 0x3f);
    }
    // Rejects overlong forms, code points beyond U+10FFFF, and the surrogate range D800–DFFF, none
    // of which is valid UTF-8.
    if (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    return length;
}

}  // namespace

// Example: the bytes 'a', 0xE9, 'b' give "a\xe9b". The byte 0xE9 leads a three-byte sequence, but
// only two bytes remain, so it is escaped by itself and decoding resumes at 'b'.
QString DisplayPath(std::string_view bytes) {
    QString out;
    // Reserves one character per byte as an estimate; escapes take four characters per byte and
    // multi-byte characters take fewer, so the string may still grow.
    out.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        char32_t c = 0;
        const std::size_t length = Utf8SequenceLength(bytes, c);
        // Only the one invalid byte is escaped, and decoding restarts at the next byte, so a bad
        // byte never swallows the valid characters that follow it.
        if (length == 0) {
            AppendEscapedByte(out, static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
        } else {
            AppendCharacter(out, c);
            bytes.remove_prefix(length);
        }
    }
    return out;
}
