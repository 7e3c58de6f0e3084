#pragma once
// In-process control of the fault injector (tests/support/FaultInject.c) for a test executable
// that links it: from `arm` on, file-changing calls on files under `dir` are counted and the
// `at`-th fails (or, in half mode, only writes count and the `at`-th moves half its bytes).
// `dir` null disarms it.
extern "C" {
void talvo_fault_arm(const char* dir, long at, int halfMode);
void talvo_fault_arm_list(const char* dir, const long* calls, int count, int halfMode);
long talvo_fault_count(void);
}
