/*
 * A preloadable library that makes the N-th heap allocation after main
 * starts fail, for allocation-failure sweeps.
 *
 *   FAILALLOC_NTH=N      fail the N-th call of malloc, calloc or realloc made
 *                        once main has started (counted from 1); unset or 0
 *                        fails nothing
 *   FAILALLOC_REPORT=F   at exit, write to file F how many such calls were
 *                        seen
 *
 * Allocations made while the process starts (the C++ runtime's own set-up)
 * are neither counted nor failed, so that every injected failure lands in
 * code the program itself runs. Only one allocation fails, so the program's
 * handling of the failure can still allocate. glibc only: the real
 * allocators are reached through its __libc_ entry points, and main through
 * __libc_start_main.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *pointer, size_t size);

typedef int MainFunction(int, char **, char **);
typedef int StartFunction(MainFunction *, int, char **, void (*)(void), void (*)(void),
                          void (*)(void), void *);

static int counting;
static unsigned long seen;
static unsigned long failAt;
static MainFunction *realMain;

static int failsNow(void)
{
    if (!counting) {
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

/* Runs when the library is unloaded, after every exit handler of the program. */
__attribute__((destructor)) static void report(void)
{
    const char *path = getenv("FAILALLOC_REPORT");
    counting = 0;
    if (path != NULL) {
        FILE *file = fopen(path, "w");
        if (file != NULL) {
            fprintf(file, "%lu\n", seen);
            fclose(file);
        }
    }
}

static int countingMain(int argc, char **argv, char **envp)
{
    const char *nth = getenv("FAILALLOC_NTH");
    failAt = nth != NULL ? strtoul(nth, NULL, 10) : 0;
    counting = 1;
    return realMain(argc, argv, envp);
}

int __libc_start_main(MainFunction *main, int argc, char **argv, void (*init)(void),
                      void (*fini)(void), void (*rtldFini)(void), void *stackEnd)
{
    StartFunction *start;
    /* The conversion POSIX prescribes for a function found by dlsym. */
    *(void **)&start = dlsym(RTLD_NEXT, "__libc_start_main");
    realMain = main;
    return start(countingMain, argc, argv, init, fini, rtldFini, stackEnd);
}
