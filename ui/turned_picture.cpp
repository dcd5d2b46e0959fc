/*
 * Picks or makes the picture for a page turned by quarter turns. A normalized turn of zero returns
 * the picture unchanged; otherwise a cached PNG copy is reused or made, with the unturned picture
 * returned on any failure.
 */
#include "ui/turned_picture.h"

#include <cwctype>
#include <vector>

#include "app/data_paths.h"
#include "app/file_util.h"
#include "app/png_util.h"
#include "app/text_util.h"
#include "pdf/ops/render_pages.h"

namespace {

bool IsPng(const std::wstring& path) {
    std::wstring extension = GetFileExtension(path);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension == L"png";
}

}  // namespace

std::wstring TurnedPicture(const std::wstring& picture, int quarterTurns, bool userPicture) {
    // Normalizes the turn count even for negative input: -1 gives ((-1 % 4) + 4) % 4 = 3, which is
    // 270 degrees; 5 gives 1.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0)
        return picture;
    const std::wstring folder = userPicture ? GetFileCacheFolder(picture) : GetFileFolder(picture);
    if (folder.empty())
        return picture;
    const std::wstring turned = folder + L"/" + GetFileStem(picture) + L"_" + IntToWString(turns * 90) + L".png";
    // A copy made earlier under the same stem and angle is reused without rendering again.
    if (FileExists(turned))
        return turned;
    std::wstring source = picture;
    if (!IsPng(picture)) {
        // The rotation reads PNG only; MuPDF draws the picture as the organizer's save places it.
        PageRenderOptions options;
        options.outDir = folder;
        options.page = 1;
        // Renders page 1 into the copy's folder; an empty result means nothing was drawn.
        const std::vector<std::wstring> drawn = PdfRenderPagesToPng(picture, options);
        if (drawn.empty())
            return picture;
        source = drawn.front();
    }
    // The copy is named only after the rotation succeeds.
    return RotatePngFile(source, turned, turns * 90) ? turned : picture;
}
