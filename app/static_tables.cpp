/*
 * Defines the shared constant tables: fifteen feature cards, each with its own id, title,
 * description, icon and key; twenty paper sizes in whole millimetres; and the settings-file name.
 * FindCardInfo finds a card by its id.
 */
#include "app/static_tables.h"

// The array order is the display order, but the ids are neither sorted nor contiguous (there is no
// 6). Look cards up by id through FindCardInfo, not by index.
const std::array<CardInfo, 15> kCardInfos = {{
    {5, L"PDF多功能工具", L"合并，旋转，重新排序和删除PDF页面", L"file='pelzorvin/pdf/edit.svg'", L"organizer"},
    {15, L"合并一页", L"将多个图片或PDF合并到一页中，比如多张发票", L"file='pelzorvin/pdf/mergeSinglePage.svg'",
     L"mergeSingle"},
    {16, L"添加图片", L"在PDF页面中添加图片，比如增加签名", L"file='pelzorvin/pdf/addImage.svg'", L"addImage"},
    {1, L"合并", L"合并多个PDF文件", L"file='pelzorvin/pdf/merge.svg'", L"merge"},
    {2, L"拆分", L"将PDF文件拆分为多个PDF文件", L"file='pelzorvin/pdf/split.svg'", L"split"},
    {3, L"旋转", L"将PDF文件进行旋转", L"file='pelzorvin/pdf/rotate.svg'", L"rotate"},
    {4, L"剪裁", L"剪裁PDF文件内容", L"file='pelzorvin/pdf/crop.svg'", L"crop"},
    {7, L"图片转换PDF", L"将图片文件（PNG，JPG，GIF）转换为PDF", L"file='pelzorvin/pdf/image-pdf.svg'", L"ImgToPdf"},
    {8, L"转换PDF为图片", L"将PDF转换为图片文件（PNG，JPG，GIF）", L"file='pelzorvin/pdf/pdf-image.svg'", L"img"},
    {9, L"添加密码", L"为PDF文件进行加密", L"file='pelzorvin/pdf/encrypt.svg'", L"encrypt"},
    {10, L"删除密码", L"从PDF文件中移除密码", L"file='pelzorvin/pdf/decrypt.svg'", L"decrypt"},
    {11, L"移除水印", L"从PDF文件中移除水印", L"file='pelzorvin/pdf/watermark.svg'", L"removeWatermark"},
    {12, L"压缩", L"将PDF文件压缩尺寸", L"file='pelzorvin/pdf/compress.svg'", L"compress"},
    {13, L"添加页码", L"在PDF文档指定位置添加页码", L"file='pelzorvin/pdf/add-pagenumber.svg'", L"pageNumber"},
    {14, L"导出图片", L"将PDF文档中的图片全部导出", L"file='pelzorvin/pdf/export-image.svg'", L"exportImg"},
}};

// Each entry is a name, then width and height in millimetres.
const std::array<PaperSize, 20> kPaperSizes = {{
    {"A0", 841, 1189},
    {"A1", 594, 841},
    {"A2", 420, 594},
    {"A3", 297, 420},
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"A6", 105, 148},
    {"B4", 257, 364},
    {"B5", 182, 257},
    {"C4", 229, 324},
    {"C5", 162, 229},
    {"Letter", 216, 279},
    {"Legal", 216, 356},
    {"Tabloid", 279, 432},
    {"JIS B4", 257, 364},
    {"JIS B5", 182, 257},
    {"DL Envelope", 110, 220},
    {"C6 Envelope", 114, 162},
    {"Postcard", 148, 105},
    {"Business Card", 85, 55},
}};

// The leading slash is the separator, because the name is appended straight to the data folder.
const std::wstring kConfigFileName = L"/conf.dat";

const CardInfo* FindCardInfo(int id)
{
    // This is a linear scan of fifteen entries. The returned pointer points into the static array,
    // so it stays valid for the whole run.
    for (const CardInfo& card : kCardInfos) {
        if (card.id == id)
            return &card;
    }
    // Any id not in the table, such as 0 or 6, returns nullptr.
    return nullptr;
}
