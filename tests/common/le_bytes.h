#pragma once
// Test helper: bytes of a binary file form written field by field, integers
// and floats little-endian, strings as a u32 length and the bytes.
//
//     LeBytes b;
//     b.u16(0).u32(2).f32(1.5f).str("walk");
//     stream.write(b.s.data(), b.s.size());
#include <cstdint>
#include <cstring>
#include <string>

struct LeBytes {
    std::string s;
    LeBytes& u8(uint8_t v)
    {
        s.push_back(char(v));
        return *this;
    }
    LeBytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    LeBytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    LeBytes& i32(int32_t v) { return u32(uint32_t(v)); }
    LeBytes& f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    LeBytes& str(const std::string& v)
    {
        u32(uint32_t(v.size()));
        s += v;
        return *this;
    }
};
