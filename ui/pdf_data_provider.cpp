/*
 * Keeps the model of a tool window: `files` holds the chosen files, and `pages` (under pagesMutex)
 * holds one entry per page picture, tied to its file by position (fileIndex). A file goes from
 * AddFileFromDialog to AddFileRecord, which tests for duplicates, fills size, time and page count
 * and gives it a fresh addOrder. Then OnFileAdded is called, and PostLoadPageImages renders on
 * MiscThread and posts the pictures back to OnPageImagesLoaded. Jobs name their file by addOrder,
 * because positions shift on removal and sorting; pictureJobs and cacheHolds are keyed the same
 * way. Page edits change the list under the lock and notify the list only after releasing it.
 */
#include "ui/pdf_data_provider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "app/data_paths.h"
#include "app/dialogs.h"
#include "app/file_util.h"
#include "app/text_util.h"
#include "app/thread_ids.h"
#include "kit/control/progress.h"
#include "kit/thread/thread_manager.h"
#include "pdf/ops/is_pdf_file.h"
#include "pdf/ops/open_failure.h"
#include "pdf/ops/page_count.h"
#include "pdf/ops/render_pages.h"
#include "ui/image_wnd.h"
#include "ui/msg_box.h"

namespace {


// gmtime_r counts years from 1900 and months from 0, hence the +1900 and +1; the fields are
// zero-padded, e.g. 0 seconds gives "1970-01-01 00:00:00". A failed conversion gives an empty
// text.
std::wstring FormatUtcTime(time_t seconds) {
    struct tm utc {};
    if (gmtime_r(&seconds, &utc) == nullptr)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return Utf8ToWide(text);
}

// The sign test comes before the cast, so -1 is refused rather than becoming a huge size_t; for
// count 3, index 3 is also refused.
bool IsPageIndex(int index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

}  // namespace

// kAcceptImages refuses PDFs and kAcceptPdf refuses images; kAcceptPdfAndImages passes both tests.
bool IsAcceptedFile(int acceptedKinds, const std::wstring& path) {
    return (acceptedKinds != kAcceptImages && IsPdfFile(path)) ||
           (acceptedKinds != kAcceptPdf && IsImageFile(path));
}

std::wstring FileCreateTimeText(const std::wstring& path) {
    const std::string utf8 = WideToUtf8(path);
    // statx on the open descriptor with an empty path and AT_EMPTY_PATH asks about the file
    // itself; only whole seconds are used.
    const int fd = ::open(utf8.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::wstring text;
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &info) == 0) {
        // Not every file system keeps a birth time; the last change is the nearest we have.
        const bool haveBirth = (info.stx_mask & STATX_BTIME) != 0;
        // stx_mask tells which times the file system filled in; with neither, or when statx fails,
        // the text stays empty even though the file opened.
        if (haveBirth || (info.stx_mask & STATX_MTIME) != 0)
            text = FormatUtcTime(static_cast<time_t>(haveBirth ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec));
    }
    ::close(fd);
    return text;
}

// Every value other than images-only or both, kAcceptPdf included, gets the PDF filter.
FileFilterList AcceptedFileFilter(int acceptedKinds) {
    switch (acceptedKinds) {
    case kAcceptImages:
        return {{L"图片文件 (*.bmp;*.png;*.jpg;*.jpeg;*.gif)", L"*.bmp;*.png;*.jpg;*.jpeg;*.gif;"}};
    case kAcceptPdfAndImages:
        return {{L"PDF格式或者图片文件 (*.pdf;*.bmp;*.png;*.jpg;*.jpeg;*.gif)",
                 L"*.pdf;*.bmp;*.png;*.jpg;*.jpeg;*.gif;"}};
    default:
        return {{L"PDF格式 (*.pdf)", L"*.pdf;"}};
    }
}

// ---- the virtual list's data source

ui::Control* CPdfDataProvider::CreateItemControl(ui::VirtualListBox* listBox) {
    (void)listBox;
    return nullptr;
}

bool CPdfDataProvider::FillItemControl(ui::Control* control, size_t index) {
    (void)control;
    (void)index;
    return false;
}

size_t CPdfDataProvider::GetItemCount() {
    std::lock_guard<std::mutex> lock(pagesMutex);
    return pages.size();
}

// Clearing a selection leaves the others as they are. In single selection, selecting entry 2 while
// entry 0 is selected leaves only entry 2 selected.
void CPdfDataProvider::SetItemSelected(size_t index, bool selected) {
    std::lock_guard<std::mutex> lock(pagesMutex);
    if (index >= pages.size())
        return;
    pages[index].selected = selected;
    if (selected && !multiSelect) {
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i != index)
                pages[i].selected = false;
        }
    }
}

bool CPdfDataProvider::IsItemSelected(size_t index) {
    std::lock_guard<std::mutex> lock(pagesMutex);
    return index < pages.size() && pages[index].selected;
}

// The indices come out in ascending order.
void CPdfDataProvider::GetSelectedItems(std::vector<size_t>& selected) {
    selected.clear();
    std::lock_guard<std::mutex> lock(pagesMutex);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].selected)
            selected.push_back(i);
    }
}

bool CPdfDataProvider::IsMultiSelect() {
    return multiSelect;
}

void CPdfDataProvider::SetMultiSelect(bool value) {
    multiSelect = value;
}

// ---- page edits

void CPdfDataProvider::MovePageUp(int index) {
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        // The first entry has nothing above it; e.g. index 2 swaps entries 1 and 2, and only that
        // range is redrawn.
        if (index <= 0 || !IsPageIndex(index, pages.size()))
            return;
        std::swap(pages[index - 1], pages[index]);
    }
    EmitDataChanged(static_cast<size_t>(index - 1), static_cast<size_t>(index));
}

void CPdfDataProvider::MovePageDown(int index) {
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        // Index + 1 must exist, so the last entry stays put.
        if (index < 0 || !IsPageIndex(index + 1, pages.size()))
            return;
        std::swap(pages[index], pages[index + 1]);
    }
    EmitDataChanged(static_cast<size_t>(index), static_cast<size_t>(index + 1));
}

void CPdfDataProvider::RotatePageLeft(int index) {
    // Three clockwise quarter turns are one turn to the left.
    TurnPage(index, 3);
}

void CPdfDataProvider::RotatePageRight(int index) {
    TurnPage(index, 1);
}

void CPdfDataProvider::TurnPage(int index, int quarterTurns) {
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        if (!IsPageIndex(index, pages.size()))
            return;
        int& turns = pages[index].quarterTurns;
        // Turns stay in 0..3, e.g. 2 + 3 gives 1; both numbers are non-negative, so the result
        // never goes below 0.
        turns = (turns + quarterTurns) % 4;
    }
    EmitDataChanged(static_cast<size_t>(index), static_cast<size_t>(index));
}

void CPdfDataProvider::RemovePage(int index) {
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        if (!IsPageIndex(index, pages.size()))
            return;
        pages.erase(pages.begin() + index);
    }
    // A count change rather than a data change, because every later entry shifts up by one.
    EmitCountChanged();
}

void CPdfDataProvider::PreviewPage(int index, ui::Window* parent) {
    std::wstring picture;
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        if (!IsPageIndex(index, pages.size()))
            return;
        // Only the path is copied under the lock; the modal preview opens after it is released.
        picture = pages[index].imagePath;
    }
    CImageWnd::Preview(parent, picture);
}

// ---- page pictures

CPdfDataProvider::~CPdfDataProvider() {
    // Only sets the flags; a job holds its own copy of its flag, so the flag outlives the map.
    for (const auto& [fileId, cancel] : pictureJobs)
        cancel->store(true);
}

void CPdfDataProvider::ForgetFile(int fileId) {
    // Erasing the hold gives up this model's hold on the file's cache folder.
    CancelPictureJob(fileId);
    cacheHolds.erase(fileId);
}

void CPdfDataProvider::CancelPictureJob(int fileId) {
    const auto job = pictureJobs.find(fileId);
    if (job == pictureJobs.end())
        return;
    // Set before erasing: the running job still reads the flag through its own shared copy.
    job->second->store(true);
    pictureJobs.erase(job);
}

void CPdfDataProvider::PostLoadPageImages(int insertIndex, int fileId, const std::wstring& path) {
    // Both calls back run on the UI thread, bound to this provider; a file removed meanwhile
    // keeps its progress and pictures out, and its pages stop being drawn.
    CancelPictureJob(fileId);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    pictureJobs[fileId] = cancel;
    auto onProgress = ToWeakCallback([this, fileId](int total, int done) {
        // Reports of a file removed meanwhile do not move the bar.
        if (FindFileIndex(fileId) >= 0)
            UpdateProgress(total, done);
    });
    auto onLoaded = ToWeakCallback([this, insertIndex, fileId, path, cancel](
                                       const std::wstring& error, const std::vector<std::wstring>& pictures,
                                       const CacheHold& hold) {
        // Erased only when the entry is this job's own flag.
        if (const auto job = pictureJobs.find(fileId); job != pictureJobs.end() && job->second == cancel)
            pictureJobs.erase(job);
        const int fileIndex = FindFileIndex(fileId);
        if (fileIndex < 0)
            return;  // the hold goes with the task: pictures of a file no longer listed go too
        // An empty hold does not replace one already kept for this id.
        if (hold)
            cacheHolds[fileId] = hold;
        OnPageImagesLoaded(insertIndex, fileIndex, path, error, pictures);
    });
    // Copied here on the UI thread, so the job never reads the model's fields from MiscThread.
    const int width = renderWidth;
    const int height = renderHeight;
    ui::ThreadManager::PostTask(kMiscThread, ToWeakCallback([path, width, height, onProgress, onLoaded, cancel] {
        // Each report is posted to the main thread, where UpdateProgress accepts it.
        auto progress = [onProgress](int total, int done) {
            ui::ThreadManager::PostTask(kMainThread, [onProgress, total, done] { onProgress(total, done); });
        };
        std::wstring error;
        CacheHold hold;
        std::vector<std::wstring> pictures =
            LoadPageImageFileThread(path, width, height, progress, error, cancel, &hold);
        // The results move into the posted task, so nothing refers to the job's locals after it
        // ends.
        ui::ThreadManager::PostTask(kMainThread, [onLoaded, error = std::move(error), pictures = std::move(pictures),
                                                  hold = std::move(hold)] { onLoaded(error, pictures, hold); });
    }));
}

std::vector<std::wstring> CPdfDataProvider::LoadPageImageFileThread(const std::wstring& path, int width, int height,
                                                                    const std::function<void(int, int)>& progress,
                                                                    std::wstring& error, const CancelFlag& cancel,
                                                                    CacheHold* hold) {
    error.clear();
    // An image is not rendered: its own path is the only picture, and the hold covers the folder
    // its turned copies go to.
    if (IsImageFile(path)) {
        // The picture is shown as it is; only its turned copies go into the cache.
        if (hold != nullptr)
            *hold = HoldFileCacheFolder(path).hold;
        return {path};
    }
    // Without a hold pointer, the folder is looked up with no hold at all.
    const HeldCacheFolder cache =
        hold != nullptr ? HoldFileCacheFolder(path) : HeldCacheFolder{GetFileCacheFolder(path), nullptr};
    const std::wstring& cacheFolder = cache.folder;
    if (cacheFolder.empty()) {
        error = L"保存pdf图片失败";
        return {};
    }
    if (hold != nullptr)
        *hold = cache.hold;
    PageRenderOptions options;
    options.outDir = cacheFolder;
    options.page = 0;
    options.width = width;
    options.height = height;
    options.progress = progress;
    options.cancel = cancel;
    // A failed or cancelled rendering returns no pictures and leaves `error` empty.
    return PdfRenderPagesToPng(path, options);
}

void CPdfDataProvider::OnPageImagesLoaded(int insertIndex, int fileIndex, const std::wstring& path,
                                          const std::wstring& error, const std::vector<std::wstring>& pictures) {
    (void)path;
    (void)error;
    // The bar is hidden even when no picture arrived.
    if (progress != nullptr)
        progress->SetVisible(false);
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        for (size_t k = 0; k < pictures.size(); ++k) {
            // Picture k goes to insertIndex + k so the file's pages keep their order; e.g. index 2
            // and three pictures fill places 2, 3 and 4. With -1, each is appended.
            const int index = insertIndex < 0 ? -1 : insertIndex + static_cast<int>(k);
            InsertPage(index, fileIndex, pictures[k], static_cast<int>(k));
        }
    }
    // Sent after the lock is released, as the list will read the count.
    EmitCountChanged();
}

void CPdfDataProvider::InsertPage(int index, int fileIndex, const std::wstring& picturePath, int pageIndex) {
    PageRecord page;
    page.imagePath = picturePath;
    // A negative page index is stored as 0.
    page.pageIndex = std::max(pageIndex, 0);
    page.quarterTurns = 0;
    page.fileIndex = fileIndex;
    page.selected = false;
    // Entries removed while pictures were on their way may have moved the place past the end.
    if (index < 0 || static_cast<size_t>(index) >= pages.size())
        pages.push_back(std::move(page));
    else
        pages.insert(pages.begin() + index, std::move(page));
}

// ---- progress

void CPdfDataProvider::PostProgress(int total, int done) {
    ui::ThreadManager::PostTask(kMainThread, ToWeakCallback([this, total, done] { UpdateProgress(total, done); }));
}

void CPdfDataProvider::UpdateProgress(int total, int done) {
    // Calls from any other thread are dropped.
    if (!ui::ThreadManager::IsOnThread(kMainThread) || progress == nullptr)
        return;
    // The maximum changes only when a run starts; e.g. (12,0) sets it to 12, and (12,5) then only
    // moves the value.
    if (done == 0 && total != progress->GetMaxValue()) {
        progress->SetMaxValue(total);
        progress->Invalidate();
    }
    // The bar is redrawn only when its value actually changes.
    if (done != progress->GetValue()) {
        progress->SetValue(done);  // kept inside the bar's range
        progress->Invalidate();
    }
}

// ---- files

bool CPdfDataProvider::AddFileRecord(const std::wstring& path, FileRecord& record, bool skipDuplicateTest) {
    if (!skipDuplicateTest) {
        for (const FileRecord& listed : files) {
            // Exact text comparison: the same file under another spelling of its path is not
            // caught.
            if (listed.path == path) {
                ShowMsgBox(nullptr, L"文件添加重复", NameTheFile(L"您已经添加过该文件，无需重复添加", path));
                return false;
            }
        }
    }
    record.path = path;
    record.name = GetFileName(path);
    // Size and time are filled before the page count, so on false `record` may hold them while
    // `files` is unchanged.
    record.sizeText = Utf8ToWide(FormatFileSize(GetFileSize64(path)));
    record.createTime = FileCreateTimeText(path);
    int count = 0;
    if (!CountFilePages(path, count))
        return false;
    record.pageCount = count;
    // Taken only once the file is accepted, so a refused file uses no id.
    record.addOrder = nextAddOrder++;
    record.oldIndex = static_cast<int>(files.size());
    // A copy is stored; the caller's `record` keeps the addOrder it needs as the job's file id.
    files.push_back(record);
    return true;
}

bool CPdfDataProvider::CountFilePages(const std::wstring& path, int& count) {
    // A page count of zero or below refuses the file.
    count = IsImageFile(path) ? 1 : PdfGetPageCount(path);
    return count > 0;
}

void CPdfDataProvider::AddFileFromDialog(ui::Window* parent, int insertIndex) {
    const std::wstring path = OpenFileDialog(parent, AcceptedFileFilter(kAcceptPdfAndImages), L"选择要添加的PDF文件");
    // An empty path means the dialog was closed without a choice.
    if (path.empty())
        return;
    FileRecord record;
    // The page count has told the user why the file cannot be used.
    if (!AddFileRecord(path, record, true))
        return;
    OnFileAdded(insertIndex, path);
    // The new file's addOrder serves as the job's id, while its position is what the entries
    // store.
    PostLoadPageImages(insertIndex, record.addOrder, path);
}

void CPdfDataProvider::OnFileAdded(int insertIndex, const std::wstring& path) {
    (void)insertIndex;
    (void)path;
}

// ---- files and pages together

int CPdfDataProvider::FindFileIndex(int fileId) const {
    // Linear search by the id that never changes; positions do change when files are removed or
    // sorted.
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].addOrder == fileId)
            return static_cast<int>(i);
    }
    return -1;
}

void CPdfDataProvider::RemoveFileAt(size_t index) {
    if (index >= files.size())
        return;
    // Called before the erase, while the file's addOrder can still be read.
    ForgetFile(files[index].addOrder);
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(index));
    const int removed = static_cast<int>(index);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        const size_t before = pages.size();
        // Entries of the removed file go, and later files move down by one; e.g. when file 1 of 3
        // is removed, the entries of file 2 become file 1.
        std::erase_if(pages, [removed](const PageRecord& page) { return page.fileIndex == removed; });
        for (PageRecord& page : pages) {
            if (page.fileIndex > removed)
                --page.fileIndex;
        }
        changed = pages.size() != before;
    }
    if (changed)
        EmitCountChanged();
}

void CPdfDataProvider::ClearFilesAndPages() {
    for (const FileRecord& file : files)
        ForgetFile(file.addOrder);
    files.clear();
    // Also drops holds whose ids no longer match a listed file.
    cacheHolds.clear();
    {
        std::lock_guard<std::mutex> lock(pagesMutex);
        pages.clear();
    }
    EmitCountChanged();
}

void CPdfDataProvider::RegroupPages(const std::vector<int>& newPositions) {
    // A file index outside the table keeps its own value as its position.
    auto positionOf = [&newPositions](int fileIndex) {
        return IsPageIndex(fileIndex, newPositions.size()) ? newPositions[static_cast<size_t>(fileIndex)] : fileIndex;
    };
    std::lock_guard<std::mutex> lock(pagesMutex);
    if (pages.empty())
        return;
    // Stable, so the entries of one file keep their order; the comparison still reads the old
    // indices.
    std::stable_sort(pages.begin(), pages.end(), [&](const PageRecord& a, const PageRecord& b) {
        return positionOf(a.fileIndex) < positionOf(b.fileIndex);
    });
    // The indices are rewritten only after sorting, since the comparison needed the old ones.
    for (PageRecord& page : pages)
        page.fileIndex = positionOf(page.fileIndex);
}

void CPdfDataProvider::SortFileRecords(int order) {
    using Less = bool (*)(const FileRecord&, const FileRecord&);
    // The time keys are zero-padded texts, so text order is time order, and an empty time sorts
    // first ascending.
    static const Less kOrders[] = {
        [](const FileRecord& a, const FileRecord& b) { return a.addOrder < b.addOrder; },
        [](const FileRecord& a, const FileRecord& b) { return a.name < b.name; },
        [](const FileRecord& a, const FileRecord& b) { return b.name < a.name; },
        [](const FileRecord& a, const FileRecord& b) { return a.createTime < b.createTime; },
        [](const FileRecord& a, const FileRecord& b) { return b.createTime < a.createTime; },
    };
    // An unknown order leaves both files and entries as they were.
    if (order < 0 || order >= static_cast<int>(std::size(kOrders)))
        return;
    // Positions are refreshed first, because earlier removals and sorts left oldIndex out of date.
    for (size_t i = 0; i < files.size(); ++i)
        files[i].oldIndex = static_cast<int>(i);
    // Stable: files with equal keys keep the order they had.
    std::stable_sort(files.begin(), files.end(), kOrders[order]);
    std::vector<int> newPositions(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        newPositions[static_cast<size_t>(files[i].oldIndex)] = static_cast<int>(i);
    RegroupPages(newPositions);
}

std::vector<PageRecord> CPdfDataProvider::GetPages() {
    std::lock_guard<std::mutex> lock(pagesMutex);
    // A copy, so the caller can read it without holding the lock.
    return pages;
}
