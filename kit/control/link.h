#pragma once
// A text link: a click fires kEventClick and then kEventLinkClick. Its address is the "url"
// attribute, or its text when that is empty; opening it is left to the handler (the host opens
// http and https addresses only).

#include "kit/control/label.h"

namespace ui {

class Link : public LabelTemplate<Control> {
public:
    explicit Link(Window* window = nullptr);

    std::wstring GetType() const override { return L"Link"; }
    std::wstring GetUrl() const { return m_url.empty() ? GetText() : m_url; }
    void SetUrl(const std::wstring& url) { m_url = url; }

    // "url", then the label's.
    bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void Activate() override;
    bool IsActivatable() const override { return true; }

private:
    std::wstring m_url;
};

}  // namespace ui
