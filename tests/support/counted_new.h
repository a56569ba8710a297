// The editor's GL test program replaces operator new and delete (counted_new.cpp) so that a test
// can count the C++ allocations the editor makes: those still alive, and all made so far.
#pragma once

namespace kivo::test {

// Allocations made and not yet freed.
long long liveAllocations();
// Allocations made since the program started; the difference over a stretch of frames is what
// those frames allocated.
long long allocationsMade();

}  // namespace kivo::test
