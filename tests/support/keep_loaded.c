/* Preloaded into the soak's program: libraries stay loaded at dlclose, so that
 * a leak report at exit names the library its memory came from instead of
 * "<unknown module>", and the leak suppressions (matched by library name)
 * apply to it. */
int dlclose(void *handle) {
    (void)handle;
    return 0;
}
