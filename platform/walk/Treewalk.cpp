/*
 * Walk pushes the first frame, and Push reads every entry of that directory at once, sorting it
 * through AddEntry into subdirectories and files. The loop then enters the top frame's
 * subdirectories one by one; when none are left, the frame's files are reported and it is popped.
 * Each subdirectory is reported as it is entered, and a directory's files only after everything
 * below it. To bound open descriptors, frames below FirstOpen are closed, and ReopenParent reaches
 * them again through "..", checking device and inode. One entry buffer, allocated with the walk,
 * serves every Read.
 */
#include "platform/walk/Treewalk.h"

#include "platform/walk/Entrylookup.h"
#include "platform/walk/Tempdirectoryscope.h"

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Allocated once per TreeWalk and reused by every getdents64 call.
constexpr std::size_t EntryBufferSize = 64 * 1024;

bool IsDotOrDotDot(const char* name) {
    // name[1] is read only when name[0] is '.', and name[2] only when name[1] is '.', so nothing
    // past the terminator is read.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

std::string ChildPath(const std::string& parent, std::string_view name) {
    std::string path;
    path.reserve(parent.size() + name.size() + 1);
    // For instance "/tmp/" and "a" give "/tmp/a/".
    path.append(parent).append(name).push_back('/');
    return path;
}

void TreeWalk::Frame::AddFile(std::string_view name, std::int64_t size, FileIdentity identity) {
    // All names share one string, each ended by a NUL; ReportFiles splits them again in the order
    // they were added.
    FileNames.append(name);
    FileNames.push_back('\0');
    FileSizes.push_back(size);
    FileIdentities.push_back(identity);
}

void TreeWalk::Frame::ReportFiles(WalkVisitor& visitor) const {
    const char* name = FileNames.data();
    // FileSizes, FileIdentities and the names all grow together in AddFile, so the size count is
    // also the name count.
    for (std::size_t i = 0; i < FileSizes.size(); ++i) {
        const std::string_view view(name);
        visitor.File(Path, view, FileSizes[i], FileIdentities[i]);
        name += view.size() + 1;
    }
}

// Context is held by reference and must outlive the walk.
TreeWalk::TreeWalk(const WalkContext& context) : Context(context), Buffer(new char[EntryBufferSize]) {}

void TreeWalk::Read(Frame& frame) {
    char* const buffer = Buffer.get();
    for (;;) {
        // getdents64 returns 0 at the end and -1 on error; both stop reading, and whatever was
        // read before an error is kept.
        const ssize_t length = getdents64(frame.Fd.Get(), buffer, EntryBufferSize);
        if (length <= 0) return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
            // Records differ in length, so the offset moves by d_reclen.
            offset += entry->d_reclen;
            if (!IsDotOrDotDot(entry->d_name)) AddEntry(frame, entry->d_name, entry->d_type);
        }
    }
}

void TreeWalk::Walk(std::string path, Descriptor fd, ino_t inode, bool topLevel, WalkVisitor& visitor) {
    Visitor = &visitor;
    Push(std::move(path), std::move(fd), inode, topLevel);
    // Without recursion only the first frame is read: its reported subdirectories are named but
    // never entered, then its files follow.
    if (!Context.Options.Recursive) {
        const Frame& root = Stack.back();
        for (const Subdirectory& subdirectory : root.Subdirectories)
            if (subdirectory.Reported) visitor.Subdirectory(root.Path, subdirectory.Name);
        ReportFilesAndPop();
        return;
    }
    while (!Stack.empty()) {
        // The reference is taken afresh on each pass because Descend's Push may reallocate Stack.
        Frame& top = Stack.back();
        if (top.NextSubdirectory < top.Subdirectories.size())
            Descend(top, top.Subdirectories[top.NextSubdirectory++]);
        else
            ReportFilesAndPop();
    }
}

void TreeWalk::WalkBelow(const Frame& parent, const Subdirectory& subdirectory, WalkVisitor& visitor) {
    // The subtree is walked as a fresh walk with topLevel false, so the exempt top-level names do
    // not apply below it.
    Descriptor fd(OpenSubdirectory(parent.Fd.Get(), subdirectory.Name.c_str()));
    if (!fd.Valid()) return;  // cannot be read: contributes nothing
    Walk(ChildPath(parent.Path, subdirectory.Name), std::move(fd), subdirectory.Inode, false, visitor);
}

void TreeWalk::Descend(Frame& parent, const Subdirectory& subdirectory) {
    // The subdirectory is reported before its opening is tried, so it is named even when it cannot
    // be read.
    if (subdirectory.Reported) Visitor->Subdirectory(parent.Path, subdirectory.Name);
    // Without an open parent, openat has nothing to open the child relative to.
    if (!parent.Fd.Valid()) return;
    Descriptor fd(OpenSubdirectory(parent.Fd.Get(), subdirectory.Name.c_str()));
    if (!fd.Valid()) return;  // cannot be read: contributes nothing
    Push(ChildPath(parent.Path, subdirectory.Name), std::move(fd), subdirectory.Inode, false);  // invalidates `parent`
}

void TreeWalk::Push(std::string path, Descriptor fd, ino_t inode, bool topLevel) {
    Frame& frame = Stack.emplace_back();
    frame.Path = std::move(path);
    frame.Fd = std::move(fd);
    frame.Inode = inode;
    frame.TopLevel = topLevel;
    // The frame is read in full before any shallower descriptor is closed; with 17 frames open and
    // FirstOpen 0, Stack[0] is closed and FirstOpen becomes 1.
    Read(frame);
    CloseShallowestIfTooMany();
}

// One statx for each entry whose size, owner, mount or kind the directory
// entry does not already tell; nothing else per file.
void TreeWalk::AddEntry(Frame& frame, const char* name, unsigned char type) {
    const WalkOptions& options = Context.Options;
    // Only a known type that is not a directory lets the stat be skipped; with neither sizes nor a
    // scope wanted, the file goes in with size -1 and an empty identity.
    if (type != DT_UNKNOWN && type != DT_DIR) {
        if (!options.Files) return;
        if (!options.Sizes && !options.Scope) {
            frame.AddFile(name, -1, {});
            return;
        }
    }
    struct stat st;
    std::uint64_t mountId = 0;
    if (!LookAt(frame.Fd.Get(), name, st, mountId)) return;  // vanished
    // An entry refused here becomes neither a file nor a subdirectory.
    if (!MayEnter(name, frame.TopLevel, st, mountId)) return;
    // Without a scope every entry counts as the user's.
    const bool users = !options.Scope || options.Scope->IsUsers(name, frame.TopLevel, st, mountId);
    // A directory is kept even when not the user's, with Reported false, so the walk still enters
    // it.
    if (S_ISDIR(st.st_mode))
        frame.Subdirectories.push_back({name, st.st_ino, users});
    else if (users && options.Files)
        frame.AddFile(name, options.Sizes ? static_cast<std::int64_t>(st.st_size) : -1,
                      {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
}

bool TreeWalk::MayEnter(const char* name, bool topLevel, const struct stat& st, std::uint64_t mountId) const {
    const TempDirectoryScope* scope = Context.Options.Scope;
    // Without a scope only the walk's own mount walls apply, with no exempt names and no own
    // files.
    return scope ? scope->MayEnter(name, topLevel, st, mountId) : !Context.Walls.Crosses(st, mountId);
}

void TreeWalk::ReportFilesAndPop() {
    Frame& frame = Stack.back();
    frame.ReportFiles(*Visitor);
    // The parent is reopened before the pop, since the child's descriptor is needed to reach "..".
    if (Stack.size() >= 2) ReopenParent(frame, Stack[Stack.size() - 2]);
    Stack.pop_back();
    // Keeps FirstOpen from pointing past the end of the shortened stack.
    if (FirstOpen > Stack.size()) FirstOpen = Stack.size();
}

// A parent that was closed to bound the open descriptors is reached again
// through "..", and only if it is still the directory that was walked.
void TreeWalk::ReopenParent(const Frame& child, Frame& parent) {
    if (parent.Fd.Valid()) return;
    if (child.Fd.Valid()) {
        Descriptor fd(openat(child.Fd.Get(), "..", DirectoryFlags));
        struct stat st;
        // The reopened directory must lie on the root's device and have the inode recorded when
        // the parent was entered, so a different directory moved into its place is rejected.
        if (fd.Valid() && fstat(fd.Get(), &st) == 0 && st.st_dev == Context.RootDevice && st.st_ino == parent.Inode) {
            parent.Fd = std::move(fd);
            // The parent's index: it is open again, while the frames below it stay closed.
            FirstOpen = Stack.size() - 2;
            return;
        }
    }
    // Skips the parent's remaining subdirectories; its files are still reported when it is popped.
    parent.NextSubdirectory = parent.Subdirectories.size();  // moved away meanwhile
}

// Closes from the shallowest open frame downward until at most MaxOpenDirectories stay open; the
// deepest frame, the one being read, stays open.
void TreeWalk::CloseShallowestIfTooMany() {
    while (Stack.size() - FirstOpen > MaxOpenDirectories) Stack[FirstOpen++].Fd.Reset();
}

}  // namespace platform
