/*
 * Rethrows MuPDF's caught error as mu::Error, keeping its code, with a fallback message when none.
 */
#include "pdf/mu/error.h"

namespace mu {

void ThrowCaught(fz_context* ctx) {
    const char* message = fz_caught_message(ctx);
    throw Error(fz_caught(ctx), message != nullptr ? message : "unknown MuPDF error");
}

}  // namespace mu
