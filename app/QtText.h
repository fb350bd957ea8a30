// The program's texts are UTF-16 strings; the window code hands them to Qt with Q().
#pragma once

#include <QString>

#include <string_view>

namespace Snipcase {

inline QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace Snipcase
