#pragma once
// The boundary of a document operation: MuPDF's errors, our own and allocation failures end the
// operation with its failure result and one log line; nothing escapes to the window. What MuPDF
// holds for the operation is kept under its memory ceiling (pdf/mu/memory_ceiling.h).

#include <exception>
#include <utility>

#include <spdlog/spdlog.h>

#include "app/logger.h"
#include "pdf/mu/memory_ceiling.h"

template <typename Result, typename Body>
Result RunOperation(const char* name, Result failure, Body&& body) noexcept {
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
