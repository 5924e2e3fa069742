#pragma once

namespace platform {

// Why the hive file cannot be used: the file as a whole, or one of its lines.
enum class HiveProblem {
    // The file as a whole.
    Unreadable,  // it cannot be opened or read
    NotAFile,    // a directory, FIFO, device, ...
    BrokenLink,  // a symbolic link to nothing, or in a circle
    TooLarge,    // larger than the program ever writes
    NoFolder,    // its directory cannot be reached or made
    // One line.
    NotUtf8,           // bytes that are no UTF-8 text
    ControlCharacter,  // a zero byte or a carriage return that ends no line
    NoHeader,          // the first line that is not blank or a comment is not REGEDIT4
    BadKey,            // a key line other than [HKEY_CURRENT_USER\...]
    ValueBeforeKey,    // a value line before the first key line
    UnknownLine,       // neither key, value, comment nor blank
    BadValueStart,     // a value line that does not begin with "name"= or @=
    UnknownType,       // data that are neither dword:, hex: nor a quoted text
    BadData,           // data that do not fit their type
    KeyTwice,          // a key that appeared above
    ValueTwice,        // a value that its key already holds
};

}  // namespace platform
