#pragma once

#include <ctime>

/** CPU time of the calling thread in ms: other programs sharing the cores
    do not count. */
inline double threadMilliseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}
