/*
 * A preloadable library that injects faults into a program once its main
 * has started, for the allocation-failure sweep and the write-error cases.
 * Each variable switches on one fault; with none set the library only
 * counts and watches, and the program runs as it would without it.
 *
 *   FAULT_ALLOC_NTH=N     fail the N-th call of malloc, calloc or realloc
 *                         (counted from 1); unset or 0 fails nothing
 *   FAULT_ALLOC_REPORT=F  at exit, write to file F how many such calls were
 *                         seen
 *   FAULT_WRITE_NOTHING=D every write to the descriptors D (digits: "1",
 *                         or "12" for standard output and error) takes
 *                         nothing and reports no error: it returns 0
 *   FAULT_CLOSE_EIO=1     closing a descriptor that refers to the same file
 *                         as descriptor 1 releases it, as close always does,
 *                         and then reports EIO
 *
 * Whatever it injects, the library watches that descriptor 1, if it was
 * open when main started, is still open when a run that ends through exit
 * ends, after every exit handler of the program; otherwise it says so on
 * standard error. A run that ends through _Exit is not watched.
 *
 * Nothing that happens while the process starts (the C++ runtime's own
 * set-up) is counted or failed, so that every fault lands in code the
 * program itself runs. Only one allocation fails, so the program's handling
 * of the failure can still allocate. glibc only: the real allocators are
 * reached through its __libc_ entry points, and main through
 * __libc_start_main.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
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
static int writeNothing[10];
static int outputWasOpen;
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
    if (seen != failAt) {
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
    if (active && descriptor >= 0 && descriptor < 10 && writeNothing[descriptor]) {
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
    const char *path = getenv("FAULT_ALLOC_REPORT");
    active = 0;
    if (outputWasOpen && fcntl(STDOUT_FILENO, F_GETFD) == -1) {
        writeThrough(STDERR_FILENO, closed, sizeof closed - 1);
    }
    if (path != NULL) {
        FILE *file = fopen(path, "w");
        if (file != NULL) {
            fprintf(file, "%lu\n", seen);
            fclose(file);
        }
    }
}

static int switchedOn(const char *name)
{
    const char *value = getenv(name);
    return value != NULL && value[0] != '\0' && value[0] != '0';
}

static int activeMain(int argc, char **argv, char **envp)
{
    const char *nth = getenv("FAULT_ALLOC_NTH");
    failAt = nth != NULL ? strtoul(nth, NULL, 10) : 0;
    const char *nothing = getenv("FAULT_WRITE_NOTHING");
    for (; nothing != NULL && *nothing != '\0'; ++nothing) {
        if (*nothing >= '0' && *nothing <= '9') {
            writeNothing[*nothing - '0'] = 1;
        }
    }
    outputWasOpen = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    closeFails = switchedOn("FAULT_CLOSE_EIO");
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
