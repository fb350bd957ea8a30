#include "WrenCore.Errors.h"

#include "WrenCore.Encoding.h"

#include <cstring>

namespace WrenCore {

Exception::Exception(std::u16string message)
    : std::runtime_error(Utf16ToUtf8(message)), FMessage(std::move(message)) {}

EAssertionFailed::EAssertionFailed(std::u16string message, std::string unit)
    : std::logic_error(Utf16ToUtf8(message) + " (" + unit + ")"), FMessage(std::move(message)),
      FUnit(std::move(unit)) {}

void AssertionFailed(std::u16string message, const char* unit) {
    throw EAssertionFailed(std::move(message), unit ? unit : "");
}

std::u16string SysErrorMessage(int errorNumber) {
    char buffer[256];
    // The GNU variant returns a pointer that may or may not be the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return Utf8ToUtf16(text ? text : "Unknown error");
}

} // namespace WrenCore
