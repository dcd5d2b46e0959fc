#pragma once
// Constants several parts of the program share: the feature cards, the paper sizes and the
// settings-file name. The request-signing secret is a deployment setting (deploy_settings.h).

#include <array>
#include <string>

struct CardInfo {
    int id;
    std::wstring title;
    std::wstring description;
    std::wstring icon;
    std::wstring key;
};

struct PaperSize {
    std::string name;
    int widthMm;
    int heightMm;
};

// The fifteen feature cards in display order.
extern const std::array<CardInfo, 15> kCardInfos;
// The twenty paper sizes in list order; "A4" is the preselected one.
extern const std::array<PaperSize, 20> kPaperSizes;
// Appended to the data folder.
extern const std::wstring kConfigFileName;

// The card with that id, or nullptr.
const CardInfo* FindCardInfo(int id);
