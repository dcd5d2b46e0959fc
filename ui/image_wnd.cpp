#include "ui/image_wnd.h"

#include "kit/control/button.h"
#include "kit/host/window_service.h"
#include "kit/image/image_attribute.h"

void CImageWnd::Preview(ui::Window* parent, const std::wstring& imagePath) {
    CImageWnd window;
    window.imagePath = imagePath;
    ui::WindowCreateParam param;
    param.owner = parent;
    param.title = L"预览页面";
    param.center = true;
    ui::RunModal(window, param);
}

std::wstring CImageWnd::GetLayoutFolder() const {
    return L"pelzorvin";
}

std::wstring CImageWnd::GetLayoutFile() const {
    return L"imageWnd.xml";
}

void CImageWnd::OnInitWindow() {
    imageCtrl = FindControl(L"image_ctrl");
    if (imageCtrl != nullptr) {
        // Scaled to fit, proportions kept, centred; the path is quoted so any file name works.
        imageCtrl->SetBkImage(L"file=" + ui::QuoteImageValue(imagePath) +
                              L" adaptive_dest_rect='true' halign='center' valign='center'");
    }
    // The window has no frame of its own: its title bar carries a close button.
    if (auto* close = dynamic_cast<ui::Button*>(FindControl(L"close_btn"))) {
        close->AttachClick([this](const ui::EventArgs&) {
            Close();
            return true;
        });
    }
}
