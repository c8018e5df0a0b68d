// The program's own sanitizer options in the sanitizer build (ASAN_OPTIONS
// still overrides each of them).
//
// The system's web engine (Chromium in libQt6WebEngineCore) frees objects of
// its own through a base of another size when a page window closes. ASan
// reports that from its operator delete, which no suppression reaches (they
// name interceptors' memory checks and ODR violations only), and the report
// would end every run that opens a web page. So the program goes without the
// new-delete-type-mismatch check; the test suites keep it, except in the runs
// that show web pages (tests/support/gui_session.h).
extern "C" const char *__asan_default_options() { return "new_delete_type_mismatch=0"; }
