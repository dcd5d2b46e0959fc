#pragma once
// The about window ("aboutWnd.xml"): the program's version and a link to the maker's home page,
// whose address is the link's text in the layout. Run modally by the main window's about
// button. UI thread only.

#include <string>

#include "kit/window/window_impl_base.h"

class CAboutWnd : public ui::WindowImplBase {
public:
    CAboutWnd() = default;

    std::wstring GetLayoutFolder() const override;
    std::wstring GetLayoutFile() const override;

protected:
    void OnInitWindow() override;
};
