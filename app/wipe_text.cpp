#include "app/wipe_text.h"

#include <string.h>

namespace {

template <typename Text>
void WipeWhole(Text& text) noexcept {
    // Within the capacity no allocation happens: the text is made as long as its buffer, so
    // every character the buffer ever held is in range, and then zeroed.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size() * sizeof(typename Text::value_type));
    text.clear();
}

}  // namespace

void WipeText(std::string& text) noexcept { WipeWhole(text); }

void WipeText(std::wstring& text) noexcept { WipeWhole(text); }
