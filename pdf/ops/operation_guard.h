#pragma once
// The boundary of a document operation: MuPDF's errors, our own and allocation failures end the
// operation with its failure result and one log line; nothing escapes to the window. What MuPDF
// holds for the operation is kept under its memory ceiling (pdf/mu/memory_ceiling.h), and its
// work runs on a stack deep enough that no recursion of MuPDF's runs out of it before the ceiling
// stops it (pdf/mu/operation_stack.h). The body runs on the calling thread, except under
// ThreadSanitizer, where it runs on a thread of its own while the caller waits: it must not need
// the calling thread (no window, no message box).

#include <exception>
#include <optional>
#include <utility>

#include <spdlog/spdlog.h>

#include "app/logger.h"
#include "pdf/mu/memory_ceiling.h"
#include "pdf/mu/operation_stack.h"

namespace detail {

template <typename Result, typename Body>
Result RunGuarded(const char* name, Result failure, Body&& body) noexcept {
    try {
        const mu::OperationMemory memory;
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        // The reason may quote the file: a name or a path out of it.
        spdlog::warn("{} failed: {}", name, EscapeForLog(error.what()));
    } catch (...) {
        spdlog::warn("{} failed", name);
    }
    return failure;
}

}  // namespace detail

template <typename Result, typename Body>
Result RunOperation(const char* name, Result failure, Body&& body) noexcept {
    // An operation run inside another is part of it, on its stack.
    if (mu::OnOperationStack())
        return detail::RunGuarded(name, std::move(failure), std::forward<Body>(body));
    try {
        // Charged to the caller's operation when there is one, as if run on its thread.
        const mu::OperationMemory memory;
        mu::MemoryAccount* const account = mu::CurrentMemoryAccount();
        std::optional<Result> result;
        mu::RunOnOperationStack([&]() noexcept {
            try {
                const mu::OperationMemory charged(account);
                result.emplace(detail::RunGuarded(name, failure, std::forward<Body>(body)));
            } catch (...) {
                // Out of memory copying the result: the operation failed.
            }
        });
        if (result.has_value())
            return std::move(*result);
        spdlog::warn("{} failed: out of memory", name);
    } catch (const std::exception& error) {
        spdlog::warn("{} failed: {}", name, EscapeForLog(error.what()));
    } catch (...) {
        spdlog::warn("{} failed", name);
    }
    return failure;
}
