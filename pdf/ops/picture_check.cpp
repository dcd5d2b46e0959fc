/*
 * Answers false only when the budget check throws PictureTooLarge; any other exception counts as
 * fitting.
 */
#include "pdf/ops/picture_check.h"

#include "app/text_util.h"
#include "pdf/mu/picture_budget.h"

bool PictureFitsBudget(const std::wstring& path) {
    try {
        mu::CheckPictureFile(WideToUtf8(path));
    } catch (const mu::PictureTooLarge&) {
        return false;
    } catch (...) {
    }
    return true;
}
