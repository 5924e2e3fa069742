#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// A child process that takes hold of something (a file, a socket, a working
// directory), reports whether it holds it and then waits, or becomes `sleep`,
// until stopped: the way another running program uses a file.
class HoldingChild {
public:
    HoldingChild() = default;
    ~HoldingChild() { Stop(); }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    // True once the child reports that `hold`, run in it, succeeded.
    bool Start(const std::function<bool()>& hold, bool becomeSleep = false);
    void Stop();

private:
    pid_t Child = -1;
};

// A child that holds a file open (or only mapped, with `mapOnly`) until
// Release() or destruction. A `nonDumpable` one closes its /proc entries to
// processes without CAP_SYS_PTRACE, as agents that protect their memory do.
class HeldOpenFile {
public:
    explicit HeldOpenFile(const std::string& path, bool mapOnly = false, bool nonDumpable = false);
    HeldOpenFile(const HeldOpenFile&) = delete;
    HeldOpenFile& operator=(const HeldOpenFile&) = delete;

    bool Holding() const { return Held; }
    void Release();

private:
    HoldingChild Child;
    bool Held = false;
};
