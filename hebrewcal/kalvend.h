#pragma once
/* Kalvend, the Hebrew calendar library: its exports as the program binds
 * them by name. Texts are NUL-terminated code page 1255 and never longer
 * than KALVEND_BUFFER_SIZE bytes with the NUL, whatever the input.
 * (The Windows original used stdcall; x86-64 Linux has one convention.) */

#include <stdint.h>

#define KALVEND_BUFFER_SIZE 50

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KALVEND_BUILDING)
#define KALVEND_API __attribute__((visibility("default")))
#else
#define KALVEND_API
#endif

/* The Hebrew date of a Gregorian day as day numeral and month name into
 * dateText; the name and kind ("holiday", "happyDay", "sadday") of a holiday
 * on it into holidayName and holidayKind, else empty texts. 1 when it is a
 * holiday. Dates before 1 January 1 or after the Hebrew year 9999 give three
 * empty texts. Null buffers are left alone. */
KALVEND_API int32_t GetHebrewDate(int32_t day, int32_t month, int32_t year, char *dateText,
                                  char *holidayName, char *holidayKind);

/* The Hebrew month or months a Gregorian month spans, with year numerals.
 * Returns the length written (0 and an empty text outside the range above). */
KALVEND_API int32_t GetMonthTitle(int32_t month, int32_t year, char *text);

/* Kept for the program's ABI; not used by it. */
KALVEND_API int32_t fnKalvend(void);
KALVEND_API extern int32_t nKalvend;

typedef int32_t (*TGetHebrewDateProc)(int32_t, int32_t, int32_t, char *, char *, char *);
typedef int32_t (*TGetMonthTitleProc)(int32_t, int32_t, char *);

#ifdef __cplusplus
}
#endif
