/*
 * Returns the temporary directory as platform::TemporaryDirectory reports it.
 */
#include "filesystem/Tfunctionswindows.h"

#include "platform/walk/Tempdirectory.h"

std::string TFunctionsWindows::GetTempDirectory() const {
    return platform::TemporaryDirectory();
}
