/* Loaded with LD_PRELOAD into the program under test: opening a file below $KK_E2E_LANGSAM takes
 * $KK_E2E_LANGSAM_MS milliseconds, as on a slow network share, so a build runs long enough for a user (and the
 * accessibility bus) to press its buttons. Nothing else changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void vielleicht_warten(const char *pfad) {
    const char *langsam = getenv("KK_E2E_LANGSAM");
    if (!langsam || !*langsam || strncmp(pfad, langsam, strlen(langsam)) != 0)
        return;
    const char *ms = getenv("KK_E2E_LANGSAM_MS");
    long m = ms ? atol(ms) : 10;
    struct timespec t = {m / 1000, (m % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static mode_t modus(int flags, va_list ap) {
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0;
}

/* Both names of the call go the same way to the real one of that name. */
#define DURCHREICHEN(name)                                                                                            \
    int name(const char *pfad, int flags, ...) {                                                                       \
        static int (*echt)(const char *, int, ...);                                                                    \
        if (!echt)                                                                                                     \
            echt = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, #name);                                           \
        va_list ap;                                                                                                    \
        va_start(ap, flags);                                                                                           \
        const mode_t m = modus(flags, ap);                                                                             \
        va_end(ap);                                                                                                    \
        vielleicht_warten(pfad);                                                                                       \
        return echt(pfad, flags, m);                                                                                   \
    }

DURCHREICHEN(open)
DURCHREICHEN(open64)
