/* A host that loads Kalvend as any program would: dlopen by path, every
 * export called once, then exit(0), with or without dlclose first.
 * Usage: kalvend_exit_host LIBRARY [dlclose] */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t (*date_fn)(int32_t, int32_t, int32_t, char *, char *, char *);
typedef int32_t (*title_fn)(int32_t, int32_t, char *);
typedef int32_t (*answer_fn)(void);

int main(int argc, char **argv) {
    if (argc < 2)
        return 2;
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    date_fn date = (date_fn)dlsym(lib, "GetHebrewDate");
    title_fn title = (title_fn)dlsym(lib, "GetMonthTitle");
    answer_fn answer = (answer_fn)dlsym(lib, "fnKalvend");
    const int32_t *counter = (const int32_t *)dlsym(lib, "nKalvend");
    if (!date || !title || !answer || !counter)
        return 4;
    char text[50], name[50], kind[50];
    /* 20 April 2010 is a holiday: the table is searched to its end. */
    const int32_t holiday = date(20, 4, 2010, text, name, kind);
    const int32_t length = title(9, 2008, text);
    printf("%d %d %d %d\n", holiday, length > 0, answer(), *counter);
    fflush(stdout);
    if (argc > 2 && strcmp(argv[2], "dlclose") == 0 && dlclose(lib) != 0)
        return 5;
    exit(0);
}
