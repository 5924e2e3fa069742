#pragma once

#include <string>
#include <vector>

// The program's own files and directories: the settings directory, the hive,
// its lock and its temporary file, and the runtime directory the program uses.
// A clearing never lists or deletes them, wherever they lie.
std::vector<std::string> SettingsFiles();
