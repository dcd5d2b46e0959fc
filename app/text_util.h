#pragma once
// Text conversions and numerals shared by the whole program. Pure functions: no state, never
// throw, callable on any thread. Wide strings hold Unicode code points; "ANSI" means UTF-8 here.

#include <string>
#include <vector>

// Seconds since 1970-01-01 UTC as decimal digits.
std::string UnixTimeString();

// Pieces between the delimiters; empty pieces count, an empty text gives one empty piece.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);

// The text without leading and trailing characters that occur in `set`.
std::wstring TrimString(const std::wstring& text, const std::wstring& set);

// UTF-8 <-> wide. Each stops at the first NUL; invalid input is replaced by U+FFFD; empty on
// failure.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);

// Chinese numerals ("一万零一"); "零" for 0, empty for a negative value.
std::wstring ToChineseNumber(int n);
// One group of four digits (0..9999); used by ToChineseNumber.
std::wstring ChineseSection(int section);
// Upper-case Roman numerals; empty for n <= 0.
std::wstring ToRoman(int n);
// Bijective base 26 with capital letters (1 "A", 27 "AA"); empty for n <= 0.
std::wstring ToLetters(int n);
// Lower-case hexadecimal, at least two digits; negatives as their 32-bit pattern.
std::string IntToHex2(int n);
// Decimal text.
std::wstring IntToWString(int n);
