#pragma once

// What a process sees of /proc, set up in a child process (between fork and
// exec, or in a RunInChild body) in a private mount namespace of its own.
enum class ProcView {
    Full,     // as it is
    OwnOnly,  // a fresh /proc mounted with hidepid=2: other users' processes are invisible
    Hidden,   // an empty file system over /proc
};

// Only system calls: safe between fork and exec. False when it cannot be set up here.
bool SetProcView(ProcView view);
