#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include "filesystem/Pathlist.h"

// The rows of the file list: each path kept as the exact bytes the file
// system gave, shown decoded with control characters and undecodable bytes
// written as escapes, so that every path stays on one row.
class FileListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const PathList& Paths() const { return ListedPaths; }
    void SetPaths(PathList paths);
    void Clear() { SetPaths(PathList()); }

private:
    PathList ListedPaths;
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
