#pragma once

// How the words layer fills the report's texts from facts: marks in braces
// replaced by values, numbers in the report's two forms, lists joined as a
// sentence joins them.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/platform/numbers.h"

namespace check {

using Fill = std::pair<std::wstring_view, std::wstring>;

// `text` with each "{mark}" replaced by its value; values are not searched
// again, so a name holding braces stays as it is.
inline std::wstring fill(std::wstring_view text, std::initializer_list<Fill> fills = {}) {
    std::wstring line;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find(L'{', at);
        if (open == std::wstring_view::npos) {
            line += text.substr(at);
            break;
        }
        line += text.substr(at, open - at);
        const std::size_t close = text.find(L'}', open);
        const std::wstring_view mark = text.substr(open + 1, close - open - 1);
        bool filled = false;
        for (const Fill& each : fills) {
            if (each.first == mark) {
                line += each.second;
                filled = true;
                break;
            }
        }
        if (!filled) {
            line += text.substr(open, close - open + 1);
        }
        at = close + 1;
    }
    return line;
}

inline std::wstring hex32(std::uint32_t value) {
    return L"0x" + hex(value, 8);
}

inline std::wstring decimal_of(std::size_t value) {
    return decimal(static_cast<std::uint32_t>(value));
}

// Bytes as "8B 44 24 04".
inline std::wstring bytes_text(const std::uint8_t* bytes, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i) {
        text += i == 0 ? L"" : L" ";
        text += hex(bytes[i], 2);
    }
    return text;
}

// "a", "a and b", "a, b and c".
inline std::wstring joined(const std::vector<std::wstring>& items) {
    std::wstring text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? L"" : i + 1 == items.size() ? L" and " : L", ") + items[i];
    }
    return text;
}

// "a", "a, b".
inline std::wstring listed(const std::vector<std::wstring>& items, std::wstring_view separator = L", ") {
    std::wstring text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? std::wstring() : std::wstring(separator)) + items[i];
    }
    return text;
}

}  // namespace check
