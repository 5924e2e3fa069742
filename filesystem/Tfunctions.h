#pragma once

#include <string>

#include "filesystem/Pathlist.h"

class QObject;
namespace platform {
class TempDirectoryScope;
}

// Directory walkers. They only append to the caller's lists. Paths are the
// directory (with one '/' added when it lacks one) followed by the entry's name.
// Symbolic links are listed as files and never followed; nothing mounted below
// the directory is listed or entered. Given the temporary directory's scope,
// a walk of that directory goes through the descriptor opened for it and
// reports only what is the user's.
class TFunctions {
public:
    explicit TFunctions(QObject* mainWindow) : MainWindow(mainWindow) {}

    // Every file of the directory matching `mask` ("*.*" or empty: all); when
    // recursive, each subdirectory's files (recursively) come before the
    // directory's own. Subdirectories are always entered, whatever the mask.
    void FindFiles(PathList& list, std::string directory, std::string mask, bool recursive,
                   const platform::TempDirectoryScope* scope = nullptr) const;
    // As FindFiles, with each file's size appended to `sizes`.
    void FindFilesAndSizes(PathList& files, SizeList& sizes, std::string directory, std::string mask, bool recursive,
                           const platform::TempDirectoryScope* scope = nullptr) const;
    // Every subdirectory, each before all directories below it.
    void FindDirectories(PathList& list, std::string directory, bool recursive,
                         const platform::TempDirectoryScope* scope = nullptr) const;

private:
    QObject* MainWindow;  // not owned, not used
};
