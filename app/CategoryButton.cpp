/*
 * Sets up the category toggle button's behaviour and derives a button caption from a file name.
 */
#include "CategoryButton.h"

#include "WrenCore.IO.h"

namespace Snipcase {

TCategoryButton::TCategoryButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

std::u16string CategoryCaption(std::u16string_view FileName) {
    constexpr std::size_t MaxCaption = 19;
    std::u16string caption = WrenCore::FileNameWithoutExt(FileName);
    if (caption.size() > MaxCaption) {
        std::size_t length = MaxCaption;
        // A high surrogate as the 19th unit would lose its partner, so the caption then keeps 18.
        if (caption[length - 1] >= 0xD800 && caption[length - 1] <= 0xDBFF)
            --length;
        caption.resize(length);
    }
    return caption;
}

} // namespace Snipcase
