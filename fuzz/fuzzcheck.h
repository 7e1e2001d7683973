#pragma once

#include <cstdio>
#include <cstdlib>

// A fuzz target's own assertion: says which line failed, then aborts so that
// libFuzzer keeps the input.
inline void checkAt(bool ok, int line)
{
    if (!ok) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define check(ok) checkAt((ok), __LINE__)
