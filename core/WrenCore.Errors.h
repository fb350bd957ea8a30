// The program's error types and its always-on assertion.
//
// Errors carry their message as UTF-16 (what the user sees) and as UTF-8 through what().
// Assertions mark programming errors: they are checked in every build type and throw
// EAssertionFailed, which carries the exact message and the unit that raised it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace WrenCore {

class Exception : public std::runtime_error {
public:
    explicit Exception(std::u16string message);
    const std::u16string& Message() const noexcept { return FMessage; }

private:
    std::u16string FMessage;
};

// A malformed argument (bad path syntax, empty name, out-of-range value).
class EArgumentException : public Exception {
public:
    using Exception::Exception;
};

// An input/output failure reported by the system; Code is the errno value when known.
class EInOutError : public Exception {
public:
    EInOutError(std::u16string message, int code = 0)
        : Exception(std::move(message)), FCode(code) {}
    int Code() const noexcept { return FCode; }

private:
    int FCode;
};

// A file could not be created, opened, read or written.
class EFileError : public EInOutError {
public:
    using EInOutError::EInOutError;
};

class EAssertionFailed : public std::logic_error {
public:
    EAssertionFailed(std::u16string message, std::string unit);
    const std::u16string& Message() const noexcept { return FMessage; }
    const std::string& Unit() const noexcept { return FUnit; }

private:
    std::u16string FMessage;
    std::string FUnit;
};

[[noreturn]] void AssertionFailed(std::u16string message, const char* unit);

// The text of the system's error number, as strerror gives it.
std::u16string SysErrorMessage(int errorNumber);

} // namespace WrenCore

// Checked in every build: a failed condition throws EAssertionFailed(message, unit).
#define WREN_ASSERT(condition, unit, message)                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::WrenCore::AssertionFailed((message), (unit));                                        \
    } while (0)
