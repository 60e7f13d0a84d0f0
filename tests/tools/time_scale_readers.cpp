// The tests' reader of ZELVO_TEST_TIMEOUT_SCALE on its own, for the test
// time_scale_readers (time_scale_readers.py): prints the factor it gives, or aborts with
// its refusal.
#include "tests/support/TimeScale.h"

#include <cstdio>

int main()
{
    std::printf("%d\n", scaledMs(1));
    return 0;
}
