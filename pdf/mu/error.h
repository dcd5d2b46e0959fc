#pragma once
// The bridge from MuPDF's setjmp/longjmp errors to C++ exceptions.
//
// mu::Call runs exactly one MuPDF function inside its own fz_try block on this thread's context
// and rethrows a caught error as mu::Error carrying MuPDF's message. Nothing with a destructor
// lives inside the try block: the arguments are checked to be trivially destructible, and the
// exception is thrown only after MuPDF has unwound its own try stack.

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "pdf/mu/context.h"

namespace mu {

class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    // MuPDF's error code (FZ_ERROR_GENERIC, FZ_ERROR_MEMORY, ...).
    int Code() const { return code; }

private:
    int code;
};

// Throws mu::Error with the error MuPDF has just caught on `ctx`. Only inside fz_catch.
[[noreturn]] void ThrowCaught(fz_context* ctx);

// Calls fn(ctx, args...) for this thread's context; throws mu::Error when MuPDF raises.
template <typename Fn, typename... Args>
auto Call(Fn fn, Args... args) {
    static_assert(std::is_trivially_destructible_v<Fn> &&
                      (std::is_trivially_destructible_v<Args> && ...),
                  "a longjmp must not skip a destructor");
    using Result = decltype(fn(std::declval<fz_context*>(), args...));
    fz_context* ctx = Ctx();
    if constexpr (std::is_void_v<Result>) {
        fz_try(ctx) { fn(ctx, args...); }
        fz_catch(ctx) { ThrowCaught(ctx); }
    } else {
        static_assert(std::is_trivially_destructible_v<Result>);
        Result result{};
        fz_try(ctx) { result = fn(ctx, args...); }
        fz_catch(ctx) { ThrowCaught(ctx); }
        return result;
    }
}

}  // namespace mu
