#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Fileidentity.h"

namespace platform {

// The files a clearing is given, read one at a time where they are kept, so
// that a compact listing is never copied whole.
class ListedFiles {
public:
    virtual std::size_t Count() const = 0;
    // Entry `index`'s full path, as the exact listed bytes; `room` may be
    // written to hold it, and the caller reuses it from one entry to the next.
    virtual std::string_view Path(std::size_t index, std::string& room) const = 0;
    // The file the listing saw under that path; unknown when none was recorded.
    virtual FileIdentity Identity(std::size_t index) const = 0;

protected:
    ~ListedFiles() = default;
};

}  // namespace platform
