// Any three integers a script may pass: the exports must neither crash nor
// write past the 50-byte buffers nor leave a text unterminated.

#include "hebrewcal/kalvend.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int32_t v[3] = {};
    std::memcpy(v, data, size < sizeof v ? size : sizeof v);

    // Exact-size heap buffers, so AddressSanitizer sees any overrun.
    auto date = std::make_unique<char[]>(KALVEND_BUFFER_SIZE);
    auto name = std::make_unique<char[]>(KALVEND_BUFFER_SIZE);
    auto kind = std::make_unique<char[]>(KALVEND_BUFFER_SIZE);
    GetHebrewDate(v[0], v[1], v[2], date.get(), name.get(), kind.get());
    for (const char *b : {date.get(), name.get(), kind.get()})
        if (memchr(b, 0, KALVEND_BUFFER_SIZE) == nullptr)
            std::abort();

    auto title = std::make_unique<char[]>(KALVEND_BUFFER_SIZE);
    const int32_t n = GetMonthTitle(v[1], v[2], title.get());
    if (n < 0 || n >= KALVEND_BUFFER_SIZE || std::strlen(title.get()) != static_cast<size_t>(n))
        std::abort();
    return 0;
}
