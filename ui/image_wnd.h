#pragma once
// The page preview: one picture scaled into a larger modal window ("imageWnd.xml", the picture
// as the background of "image_ctrl"). UI thread only.

#include <string>

#include "kit/window/window_impl_base.h"

class CImageWnd : public ui::WindowImplBase {
public:
    // Runs a preview of `imagePath` titled "预览页面" modally over `parent` (may be null) and
    // returns when it is closed.
    static void Preview(ui::Window* parent, const std::wstring& imagePath);

    std::wstring GetLayoutFolder() const override;
    std::wstring GetLayoutFile() const override;

    // The picture to show; set before the window is created.
    std::wstring imagePath;

protected:
    void OnInitWindow() override;

private:
    ui::Control* imageCtrl = nullptr;
};
