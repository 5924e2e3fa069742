#pragma once

namespace platform {

// Lets the calling thread, and the threads it starts from then on, give way
// to the others of the program when they compete for a processor: long work
// runs below the window it reports to, so that the window keeps answering.
void LowerThreadPriority();

}  // namespace platform
