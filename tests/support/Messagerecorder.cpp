/*
 * Installs a sink that appends every text to Recorded, and reinstalls the previous sink on
 * destruction.
 */
#include "support/Messagerecorder.h"

using platform::CurrentMessageSink;
using platform::SetMessageSink;

MessageRecorder::MessageRecorder() : Previous(CurrentMessageSink()) {
    SetMessageSink([this](const QString& text) { Recorded << text; });
}

MessageRecorder::~MessageRecorder() {
    SetMessageSink(Previous);
}
