// The fuzz targets' reading of their input: bytes and little-endian shorts,
// zeros once the input is used up.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzInput {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() { return n ? (--n, *p++) : 0; }
    int16_t Short() { return int16_t(Byte() | Byte() << 8); }
};
