// "Keep the first error and go on": steps that must each run whatever the others meet (the parts
// of a release, the captures of a batch), and the first error they raised, thrown once all of them
// have run.
#pragma once

#include <exception>
#include <utility>

namespace WrenCore {

class TFirstError {
public:
    // Runs Step; an error it raises is kept when it is the first.
    template <class TStep> void Run(TStep&& Step) {
        try {
            Step();
        } catch (...) {
            Keep(std::current_exception());
        }
    }
    void Keep(std::exception_ptr Error) noexcept {
        if (!FError)
            FError = std::move(Error);
    }
    explicit operator bool() const noexcept { return static_cast<bool>(FError); }
    const std::exception_ptr& Error() const noexcept { return FError; }
    // Throws the kept error, if any.
    void Rethrow() const {
        if (FError)
            std::rethrow_exception(FError);
    }

private:
    std::exception_ptr FError;
};

} // namespace WrenCore
