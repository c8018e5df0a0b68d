/* A stand-in for Kalvend with only one of its two exports, which fills the
 * date buffer to its last byte without a terminating NUL. */

#include <stdint.h>
#include <string.h>

__attribute__((visibility("default"))) int32_t GetHebrewDate(int32_t day, int32_t month,
                                                             int32_t year, char *dateText,
                                                             char *holidayName,
                                                             char *holidayKind) {
    (void)day;
    (void)month;
    (void)year;
    memset(dateText, 'A', 50);
    strcpy(holidayName, "\xf4\xe5\xf8\xe9\xed"); /* a name in code page 1255 */
    holidayKind[0] = '\0';
    return 1;
}
