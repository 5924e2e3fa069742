#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>

#include "filesystem/Keptfiles.h"
#include "filesystem/Pathlist.h"

// Why each row of a listing stayed, found once for the whole listing, on
// any thread: a byte a row, nothing at all when no row was kept.
class KeptRows {
public:
    KeptRows() = default;
    KeptRows(const PathList& paths, const KeptFiles& kept);

    platform::KeptFile Kept(std::size_t row) const;
    // The holder's program name, empty when none is known.
    QString HolderName(std::int32_t pid) const;
    std::size_t MemoryUsed() const;

private:
    std::vector<platform::KeptReason> Reasons;
    // The process IDs are few and held by runs of rows: each entry names the
    // pid of the kept rows from its row on that have one, until the next entry.
    std::vector<std::pair<std::uint32_t, std::int32_t>> PidRuns;
    std::vector<std::pair<std::int32_t, QString>> Holders;  // by pid
};

// The rows of the file list: each path kept as the exact bytes the file
// system gave, shown decoded with control characters and undecodable bytes
// written as escapes, so that every path stays on one row. Beside each path
// the file's size and, after a clearing, why the file stayed: a kept row shows
// a mark, and every row's tooltip and accessible description tell its full
// path, size and reason.
class FileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const PathList& Paths() const { return ListedPaths; }
    const SizeList& Sizes() const { return ListedSizes; }
    // `sizes` may be empty (no sizes known) or hold one size per path; a row
    // whose file's identity `kept` knows is a kept row.
    void SetPaths(PathList paths, SizeList sizes = {}, const KeptFiles* kept = nullptr);
    // The same with the kept rows found beforehand, away from the window's thread.
    void SetPaths(PathList paths, SizeList sizes, KeptRows kept);
    void Clear() { SetPaths(PathList()); }
    // The language of the tooltips and descriptions.
    void SetLanguage(int language);

    platform::KeptFile Kept(std::size_t row) const { return Reasons.Kept(row); }
    // The tooltip's text, as plain text.
    QString Description(std::size_t row) const;

    // Bytes held, for measurements.
    std::size_t MemoryUsed() const;

private:
    PathList ListedPaths;
    SizeList ListedSizes;
    KeptRows Reasons;
    int Language = 0;
    mutable QIcon Mark;
};

// How a path of raw bytes is shown: UTF-8 decoded; control characters as
// \n, \t, \r or \xNN; a backslash stays a backslash; bytes that are not UTF-8
// as \xNN.
QString DisplayPath(std::string_view bytes);

// Draws the rows no wider than the list, so that a long path is shortened by
// the list's elide mode instead of running past the right edge.
class FileListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
