/* A fault injector for the file-writing tests: preloaded into a process (LD_PRELOAD), it makes
 * the N-th file-changing system call on a file under one folder fail, or move only half of its
 * bytes, and counts those calls.
 *
 *   TALVO_FAULT_DIR    only files under this folder count (absolute path)
 *   TALVO_FAULT_AT     the call to fail, counted from 1 (or several: "1,3"); 0 or unset: count only
 *   TALVO_FAULT_MODE   "fail" (every kind of call; the call fails with a fitting errno) or
 *                      "half" (only writes count; the N-th writes half of its bytes and
 *                      returns that, as a full disk or a signal can make a write do)
 *   TALVO_FAULT_COUNT  a file that receives the number of counted calls when the process ends
 *
 * Counted calls: open/openat/creat for writing, write, pwrite, fsync, fdatasync, ftruncate,
 * rename/renameat/renameat2, link/linkat. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* The folder whose files are counted; it points at the environment value or at g_dirBuffer, and
   null turns all counting off. */
static const char* g_dir;
/* Own copy of a folder given through talvo_fault_arm_list, so the caller's string need not outlive
   the call. */
static char g_dirBuffer[PATH_MAX];
static size_t g_dirLength;
#define MAX_FAULTS 8
/* Call numbers to fail, counted from 1; at most MAX_FAULTS are kept and any further ones are
   ignored. */
static long g_at[MAX_FAULTS];
static int g_faults;
static int g_halfMode;
/* Counted calls so far, updated atomically since calls may come from several threads. */
static long g_count;

__attribute__((constructor)) static void faultInit(void) {
    g_dir = getenv("TALVO_FAULT_DIR");
    g_dirLength = g_dir ? strlen(g_dir) : 0;
    const char* at = getenv("TALVO_FAULT_AT");
    /* Parses a list such as "1,3": each strtol stops at the comma and the next number starts after
       it. A non-digit ends the list, and a stored 0 never matches because counting starts at 1. */
    while (at && *at && g_faults < MAX_FAULTS) {
        char* end = NULL;
        g_at[g_faults++] = strtol(at, &end, 10);
        at = *end == ',' ? end + 1 : NULL;
    }
    const char* mode = getenv("TALVO_FAULT_MODE");
    /* Any mode other than exactly "half", including none, means fail mode. */
    g_halfMode = mode && strcmp(mode, "half") == 0;
}

/* At exit, writes the final count to the TALVO_FAULT_COUNT file; if that is unset or cannot be
   opened, nothing is written. */
__attribute__((destructor)) static void faultReport(void) {
    const char* file = getenv("TALVO_FAULT_COUNT");
    if (!file)
        return;
    FILE* out = fopen(file, "w");
    if (out) {
        fprintf(out, "%ld\n", __atomic_load_n(&g_count, __ATOMIC_SEQ_CST));
        fclose(out);
    }
}

/* Finds the next definition of the symbol after this library, which lets each wrapper pass the
   call on to the real function. */
static void* real(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

/* Decides by text alone whether a path lies under the folder. A relative path is joined to the
   working directory, and the prefix must end at '/' or at the end, so "/tmp/a" matches "/tmp/a/x"
   but not "/tmp/ab". Nothing like ".." or a symlink is resolved, and a failed getcwd means not
   counted. */
static int underDir(const char* path) {
    if (!g_dir || !path || g_dirLength == 0)
        return 0;
    char absolute[PATH_MAX];
    if (path[0] != '/') {
        if (!getcwd(absolute, sizeof absolute))
            return 0;
        size_t used = strlen(absolute);
        snprintf(absolute + used, sizeof absolute - used, "/%s", path);
        path = absolute;
    }
    return strncmp(path, g_dir, g_dirLength) == 0 && (path[g_dirLength] == '/' || path[g_dirLength] == 0);
}

/* Maps a descriptor back to its path through /proc/self/fd; only regular files qualify, so pipes,
   sockets and terminals are never counted. */
static int fdUnderDir(int fd) {
    struct stat st;
    if (!g_dir || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    /* readlink does not terminate its result, hence the spare byte kept by sizeof path - 1. */
    path[n] = 0;
    return underDir(path);
}

/* Counts one call; true when this is the one to fail. `isWrite` calls count in both modes. */
static int strike(int isWrite) {
    if (g_halfMode && !isWrite)
        return 0;
    long n = __atomic_add_fetch(&g_count, 1, __ATOMIC_SEQ_CST);
    for (int i = 0; i < g_faults; ++i)
        if (g_at[i] == n)
            return 1;
    return 0;
}

/* O_RDONLY is zero, so an open counts as writing only when one of these flags is set. */
static int writesTo(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

static int openCommon(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    /* Only AT_FDCWD or absolute paths are checked, so a relative path under another directory
       descriptor passes uncounted. A struck open fails with EACCES before the real call, so no
       file is created. */
    if (writesTo(flags) && (dirfd == AT_FDCWD || path[0] == '/') && underDir(path) && strike(0)) {
        errno = EACCES;
        return -1;
    }
    /* open, open64 and creat use the path-first form; every openat name, even with AT_FDCWD, takes
       the directory descriptor first. */
    if (dirfd == AT_FDCWD && strncmp(name, "openat", 6) != 0) {
        int (*f)(const char*, int, ...) = real(name);
        return f(path, flags, mode);
    }
    int (*f)(int, const char*, int, ...) = real(name);
    return f(dirfd, path, flags, mode);
}

/* Reads the optional mode only for O_CREAT or O_TMPFILE, the flags that come with a third
   argument, and declares `mode` in the calling function. */
#define MODE_ARG(flags)                                                                                      \
    mode_t mode = 0;                                                                                         \
    if ((flags) & (O_CREAT | __O_TMPFILE)) {                                                                 \
        va_list ap;                                                                                          \
        va_start(ap, flags);                                                                                 \
        mode = va_arg(ap, mode_t);                                                                           \
        va_end(ap);                                                                                          \
    }

int open(const char* path, int flags, ...) {
    MODE_ARG(flags);
    return openCommon("open", AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    MODE_ARG(flags);
    return openCommon("open64", AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
    MODE_ARG(flags);
    return openCommon("openat", dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) {
    MODE_ARG(flags);
    return openCommon("openat64", dirfd, path, flags, mode);
}
int creat(const char* path, mode_t mode) {
    return openCommon("open", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
int creat64(const char* path, mode_t mode) {
    return openCommon("open64", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

static ssize_t writeCommon(int fd, const void* data, size_t length, off_t offset, int positioned) {
    ssize_t (*plain)(int, const void*, size_t) = real("write");
    ssize_t (*at)(int, const void*, size_t, off_t) = real("pwrite64");
    /* Zero-length writes and descriptors outside the folder are not counted. A struck write fails
       with ENOSPC, except in half mode, where 7 bytes become 3; a one-byte write cannot be halved
       and fails instead. */
    if (length > 0 && fdUnderDir(fd) && strike(1)) {
        if (!g_halfMode || length < 2) {
            errno = ENOSPC;
            return -1;
        }
        length /= 2;
    }
    return positioned ? at(fd, data, length, offset) : plain(fd, data, length);
}

ssize_t write(int fd, const void* data, size_t length) {
    return writeCommon(fd, data, length, 0, 0);
}
ssize_t pwrite(int fd, const void* data, size_t length, off_t offset) {
    return writeCommon(fd, data, length, offset, 1);
}
ssize_t pwrite64(int fd, const void* data, size_t length, off_t offset) {
    return writeCommon(fd, data, length, offset, 1);
}

static int fdCall(const char* name, int fd) {
    /* fsync and fdatasync share this path and fail with EIO when struck. */
    if (fdUnderDir(fd) && strike(0)) {
        errno = EIO;
        return -1;
    }
    int (*f)(int) = real(name);
    return f(fd);
}
int fsync(int fd) {
    return fdCall("fsync", fd);
}
int fdatasync(int fd) {
    return fdCall("fdatasync", fd);
}

int ftruncate(int fd, off_t length) {
    if (fdUnderDir(fd) && strike(0)) {
        errno = EIO;
        return -1;
    }
    int (*f)(int, off_t) = real("ftruncate");
    return f(fd, length);
}
int ftruncate64(int fd, off_t length) {
    /* Forwards to the ftruncate wrapper, so the call is counted there once. */
    return ftruncate(fd, length);
}

static int twoPaths(const char* from, const char* to) {
    /* A rename or link counts once when either end is under the folder; the paths go through
       underDir as given, whatever directory descriptors come with them, and 1 is returned after
       setting EIO. */
    if ((underDir(from) || underDir(to)) && strike(0)) {
        errno = EIO;
        return 1;
    }
    return 0;
}
int rename(const char* from, const char* to) {
    if (twoPaths(from, to))
        return -1;
    int (*f)(const char*, const char*) = real("rename");
    return f(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (twoPaths(from, to))
        return -1;
    int (*f)(int, const char*, int, const char*) = real("renameat");
    return f(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (twoPaths(from, to))
        return -1;
    int (*f)(int, const char*, int, const char*, unsigned) = real("renameat2");
    return f(fromDir, from, toDir, to, flags);
}
int link(const char* from, const char* to) {
    if (twoPaths(from, to))
        return -1;
    int (*f)(const char*, const char*) = real("link");
    return f(from, to);
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (twoPaths(from, to))
        return -1;
    int (*f)(int, const char*, int, const char*, int) = real("linkat");
    return f(fromDir, from, toDir, to, flags);
}

/* In-process control, for a test that links this library instead of preloading it. */
void talvo_fault_arm_list(const char* dir, const long* calls, int count, int halfMode);
void talvo_fault_arm(const char* dir, long at, int halfMode) {
    talvo_fault_arm_list(dir, &at, 1, halfMode);
}

/* Replaces the whole setup: it copies the folder (null disarms), keeps up to MAX_FAULTS call
   numbers, sets the mode and restarts the count at 0, so numbering starts afresh from this call. */
void talvo_fault_arm_list(const char* dir, const long* calls, int count, int halfMode) {
    if (dir)
        snprintf(g_dirBuffer, sizeof g_dirBuffer, "%s", dir);
    g_dir = dir ? g_dirBuffer : NULL;
    g_dirLength = g_dir ? strlen(g_dir) : 0;
    g_faults = 0;
    for (int i = 0; i < count && i < MAX_FAULTS; ++i)
        g_at[g_faults++] = calls[i];
    g_halfMode = halfMode;
    __atomic_store_n(&g_count, 0, __ATOMIC_SEQ_CST);
}

/* Reads the count atomically; a preloaded run writes this same number at exit. */
long talvo_fault_count(void) {
    return __atomic_load_n(&g_count, __ATOMIC_SEQ_CST);
}
