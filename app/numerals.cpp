// Numeral styles of the page-number tool and small number formatters (declared in text_util.h).
#include "app/text_util.h"

#include <cstdio>
#include <cstdint>

namespace {

const wchar_t kChineseDigits[] = L"零一二三四五六七八九";
const wchar_t* const kPlaceUnits[] = {L"", L"十", L"百", L"千"};
const wchar_t* const kGroupUnits[] = {L"", L"万", L"亿", L"兆"};

struct RomanEntry {
    int value;
    const wchar_t* letters;
};

const RomanEntry kRomanTable[] = {
    {1000, L"M"}, {900, L"CM"}, {500, L"D"}, {400, L"CD"}, {100, L"C"}, {90, L"XC"}, {50, L"L"},
    {40, L"XL"},  {10, L"X"},   {9, L"IX"},  {5, L"V"},    {4, L"IV"},  {1, L"I"},
};

}  // namespace

std::wstring ChineseSection(int section)
{
    std::wstring result;
    if (section < 0 || section > 9999)
        return result;
    for (int place = 0; section > 0 && place < 4; ++place, section /= 10) {
        const int digit = section % 10;
        if (digit > 0)
            result = std::wstring(1, kChineseDigits[digit]) + kPlaceUnits[place] + result;
        else if (!result.empty() && result[0] != kChineseDigits[0])
            result.insert(result.begin(), kChineseDigits[0]);
    }
    return result;
}

std::wstring ToChineseNumber(int n)
{
    if (n < 0)
        return std::wstring();
    if (n == 0)
        return std::wstring(1, kChineseDigits[0]);

    int groups[4] = {};
    int count = 0;
    for (int rest = n; rest > 0; rest /= 10000)
        groups[count++] = rest % 10000;

    // Written from the highest group down. A "零" marks skipped places between two groups that
    // are written: a lower group without its thousands digit, or a whole group of zeros between
    // them; without it 10001 would read as 11000.
    std::wstring result;
    bool skipped = false;
    for (int g = count - 1; g >= 0; --g) {
        if (groups[g] == 0) {
            skipped = !result.empty();
            continue;
        }
        if (!result.empty() && (skipped || groups[g] < 1000))
            result += kChineseDigits[0];
        result += ChineseSection(groups[g]);
        result += kGroupUnits[g];
        skipped = false;
    }
    return result;
}

std::wstring ToRoman(int n)
{
    std::wstring result;
    for (const RomanEntry& entry : kRomanTable) {
        while (n >= entry.value) {
            result += entry.letters;
            n -= entry.value;
        }
    }
    return result;
}

std::wstring ToLetters(int n)
{
    if (n <= 0)
        return std::wstring();
    return ToLetters((n - 1) / 26) + static_cast<wchar_t>(L'A' + (n - 1) % 26);
}

std::string IntToHex2(int n)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02x", static_cast<unsigned int>(static_cast<uint32_t>(n)));
    return text;
}

std::wstring IntToWString(int n)
{
    return std::to_wstring(n);
}
