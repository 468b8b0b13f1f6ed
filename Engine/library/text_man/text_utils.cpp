#include "text_utils.h"

namespace TextUtils {

namespace {

// Base letters of U+00C0..U+017F, eight code points per group.
const char kFallbackLetters[] =
    "AAAAAAAC" "EEEEIIII" "DNOOOOOX" "OUUUUYPB"   // U+00C0..U+00DF
    "aaaaaaac" "eeeeiiii" "onooooo-" "ouuuuypy"   // U+00E0..U+00FF
    "AaAaAaCc" "CcCcCcDd" "DdEeEeEe" "EeEeGgGg"   // U+0100..U+011F
    "GgGgHhHh" "IiIiIiIi" "IiIiJjKk" "kLlLlLlL"   // U+0120..U+013F
    "lLlNnNnN" "nnNnOoOo" "OoOoRrRr" "RrSsSsSs"   // U+0140..U+015F
    "SsTtTtTt" "UuUuUuUu" "UuUuWwYy" "YZzZzZzs";  // U+0160..U+017F

constexpr wchar_t kFirst = 0x00C0;
constexpr wchar_t kLast = 0x017F;
static_assert(sizeof(kFallbackLetters) - 1 == kLast - kFirst + 1, "one letter per code point");

}  // namespace

wchar_t GetFallbackLetter(wchar_t c)
{
    if (c < kFirst || c > kLast)
        return 0;
    return static_cast<wchar_t>(kFallbackLetters[c - kFirst]);
}

}  // namespace TextUtils
