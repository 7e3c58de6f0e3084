/*
 * Hands out one shared SystemClock, created on first use.
 */
#include "core/Clock.h"

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}
