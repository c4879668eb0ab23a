/*
 * A preloadable library that injects faults into a program once its main
 * has started, for the allocation-failure sweep and the write-error cases.
 * Each variable switches on one fault; with none set the library only
 * counts and watches, and the program runs as it would without it.
 *
 *   FAULT_ALLOC_NTH=N           fail the N-th call of malloc, calloc or
 *                               realloc (counted from 1) and no other
 *   FAULT_ALLOC_FROM=N          fail the N-th call and every later one:
 *                               storage runs out for good
 *   FAULT_REPORT=F              at exit, write to file F how many such
 *                               calls were seen, and how many calls of
 *                               write for descriptor 1
 *   FAULT_STDOUT_TAKES_NOTHING=1, FAULT_STDERR_TAKES_NOTHING=1
 *                               every call of write for descriptor 1, or 2,
 *                               takes nothing and reports no error: it
 *                               returns 0 (the C library's own streams
 *                               write past the write function, untouched)
 *   FAULT_STDOUT_TAKES_AT_MOST=N  every call of write for descriptor 1
 *                               takes at most N bytes
 *   FAULT_STDOUT_CLOSE_EIO=1    closing a descriptor that refers to the
 *                               same file as descriptor 1 releases it, as
 *                               close always does, and then reports EIO
 *   FAULT_NO_DESCRIPTOR_FREE=1  the program starts with no descriptor free:
 *                               before its own initialisation, the limit on
 *                               descriptors is lowered so that none can be
 *                               opened
 *
 * Whatever it injects, the library watches that descriptor 1, if it was
 * open when main started, is still open when a run that ends through exit
 * ends, after every exit handler of the program; otherwise it says so on
 * standard error. A run that ends through _Exit is not watched, nor one that
 * started with no descriptor free, since then closing descriptor 1 is the
 * only way to learn what closing it reports.
 *
 * Nothing that happens while the process starts (the C++ runtime's own
 * set-up) is counted or failed, so that every fault lands in code the
 * program itself runs. glibc only: the real allocators are reached through
 * its __libc_ entry points, and main through __libc_start_main.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *pointer, size_t size);

typedef int MainFunction(int, char **, char **);
typedef int StartFunction(MainFunction *, int, char **, void (*)(void), void (*)(void),
                          void (*)(void), void *);
typedef ssize_t WriteFunction(int, const void *, size_t);
typedef int CloseFunction(int);

static int active;
static unsigned long seen;
static unsigned long failAt;
static int failForGood;
static int outputTakesNothing;
static size_t outputTakesAtMost;
static unsigned long outputWrites;
static int errorTakesNothing;
static int outputWasOpen;
static int noDescriptorFree;
static int closeFails;
static MainFunction *realMain;
static WriteFunction *realWrite;
static CloseFunction *realClose;

/*
 * The functions this library stands in front of, found on first use. A
 * function that dlsym finds is stored through a pointer to void *, the
 * conversion POSIX prescribes.
 */
static ssize_t writeThrough(int descriptor, const void *data, size_t size)
{
    if (realWrite == NULL) {
        *(void **)&realWrite = dlsym(RTLD_NEXT, "write");
    }
    return realWrite(descriptor, data, size);
}

static int closeThrough(int descriptor)
{
    if (realClose == NULL) {
        *(void **)&realClose = dlsym(RTLD_NEXT, "close");
    }
    return realClose(descriptor);
}

static int failsNow(void)
{
    if (!active) {
        return 0;
    }
    ++seen;
    if (failAt == 0 || seen < failAt || (seen > failAt && !failForGood)) {
        return 0;
    }
    errno = ENOMEM;
    return 1;
}

void *malloc(size_t size)
{
    return failsNow() ? NULL : __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    return failsNow() ? NULL : __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size)
{
    return failsNow() ? NULL : __libc_realloc(pointer, size);
}

ssize_t write(int descriptor, const void *data, size_t size)
{
    if (active && descriptor == STDOUT_FILENO) {
        ++outputWrites;
        if (outputTakesAtMost != 0 && size > outputTakesAtMost) {
            size = outputTakesAtMost;
        }
    }
    if (active && ((descriptor == STDOUT_FILENO && outputTakesNothing) ||
                   (descriptor == STDERR_FILENO && errorTakesNothing))) {
        return 0;
    }
    return writeThrough(descriptor, data, size);
}

static int sameFileAsStandardOutput(int descriptor)
{
    struct stat file;
    struct stat output;
    return fstat(descriptor, &file) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
           file.st_dev == output.st_dev && file.st_ino == output.st_ino;
}

int close(int descriptor)
{
    if (active && closeFails && sameFileAsStandardOutput(descriptor)) {
        closeThrough(descriptor);
        errno = EIO;
        return -1;
    }
    return closeThrough(descriptor);
}

/* Runs when the library is unloaded, after every exit handler of the program. */
__attribute__((destructor)) static void report(void)
{
    static const char closed[] =
        "fault library: descriptor 1 was closed before the process ended\n";
    const char *path = getenv("FAULT_REPORT");
    active = 0;
    if (outputWasOpen && !noDescriptorFree && fcntl(STDOUT_FILENO, F_GETFD) == -1) {
        writeThrough(STDERR_FILENO, closed, sizeof closed - 1);
    }
    if (path != NULL) {
        FILE *file = fopen(path, "w");
        if (file != NULL) {
            fprintf(file, "%lu %lu\n", seen, outputWrites);
            fclose(file);
        }
    }
}

static int switchedOn(const char *name)
{
    const char *value = getenv(name);
    return value != NULL && value[0] != '\0' && value[0] != '0';
}

static unsigned long number(const char *name)
{
    const char *value = getenv(name);
    return value != NULL ? strtoul(value, NULL, 10) : 0;
}

/*
 * Runs before the program's own initialisation: the libraries a program
 * loads are initialised before the program itself. The limit is lowered
 * only now, since the loader must still open the program's libraries
 * (a shell's ulimit -n 3 would stop it, and QEMU too).
 */
__attribute__((constructor)) static void leaveNoDescriptorFree(void)
{
    noDescriptorFree = switchedOn("FAULT_NO_DESCRIPTOR_FREE");
    if (noDescriptorFree) {
        /* A new descriptor takes the lowest free number, which the limit
           now forbids. */
        struct rlimit limit;
        int lowestFree = 0;
        while (fcntl(lowestFree, F_GETFD) != -1) {
            ++lowestFree;
        }
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = (rlim_t)lowestFree;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

static int activeMain(int argc, char **argv, char **envp)
{
    failAt = number("FAULT_ALLOC_NTH");
    if (failAt == 0) {
        failAt = number("FAULT_ALLOC_FROM");
        failForGood = failAt != 0;
    }
    outputTakesAtMost = number("FAULT_STDOUT_TAKES_AT_MOST");
    outputTakesNothing = switchedOn("FAULT_STDOUT_TAKES_NOTHING");
    errorTakesNothing = switchedOn("FAULT_STDERR_TAKES_NOTHING");
    outputWasOpen = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    closeFails = switchedOn("FAULT_STDOUT_CLOSE_EIO");
    active = 1;
    return realMain(argc, argv, envp);
}

int __libc_start_main(MainFunction *main, int argc, char **argv, void (*init)(void),
                      void (*fini)(void), void (*rtldFini)(void), void *stackEnd)
{
    StartFunction *start;
    *(void **)&start = dlsym(RTLD_NEXT, "__libc_start_main");
    realMain = main;
    return start(activeMain, argc, argv, init, fini, rtldFini, stackEnd);
}
