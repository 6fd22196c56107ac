#pragma once
// How much of the processor a thread of the program asks for.

namespace kn {

// Gives the calling thread a smaller share of the processor than the rest of
// the program (nice 10 where threads have a niceness of their own), for work
// that runs beside what the user waits for: on a busy machine it then takes
// longer instead of slowing the window. Does nothing elsewhere.
void takeASmallerShare();

} // namespace kn
