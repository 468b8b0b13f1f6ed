#pragma once
// The character the text renderer draws when a bitmap font lacks one.
//
// The rule, for a character c and a font:
//   1. the font holds c: c;
//   2. c is 0, a tab or a space: c;
//   3. c lies outside U+00C0..U+017F: '?';
//   4. otherwise c's unaccented base letter (GetFallbackLetter) when the font
//      holds it, else '?'.
//
// The font type belongs to the graphics layer, which supplies
// GetFontCharacter(c, font) for it by handing its "holds the character"
// test to SelectFontCharacter.
namespace TextUtils {

// The base letter of a Latin-1 / Latin Extended-A letter U+00C0..U+017F
// (U+00DF gives 'B', U+00F7 gives '-'); 0 outside that range.
wchar_t GetFallbackLetter(wchar_t c);

// The rule above; `holds(wchar_t)` tells whether the font has a character.
template <class HoldsCharacter>
wchar_t SelectFontCharacter(wchar_t c, const HoldsCharacter& holds)
{
    if (holds(c))
        return c;
    if (c == 0 || c == 9 || c == 32)
        return c;
    const wchar_t letter = GetFallbackLetter(c);
    if (letter == 0)
        return L'?';
    return holds(letter) ? letter : L'?';
}

}  // namespace TextUtils
