#pragma once
// Fixed Hebrew texts of the library, written here in UTF-8 and turned into
// code-page-1255 bytes by the compiler. The letters U+05D0..U+05EA sit at
// 0xE0..0xFA in that code page; any other non-ASCII character, or a text
// longer than its field, fails the build.

#include <cstddef>

template <std::size_t Size>
struct Cp1255Text {
    char bytes[Size] = {};
};

template <std::size_t Size, std::size_t N>
consteval Cp1255Text<Size> ToCp1255(const char (&utf8)[N]) {
    Cp1255Text<Size> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (o + 1 >= Size)
            throw "text longer than its field";
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.bytes[o++] = utf8[i];
            continue;
        }
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (c != 0xD7 || next < 0x90 || next > 0xAA)
            throw "only Hebrew letters and ASCII have a code-page-1255 form here";
        out.bytes[o++] = static_cast<char>(0xE0 + (next - 0x90));
        ++i;
    }
    return out;
}
