#pragma once
// The file and page model of every tool window: the files the user chose, one entry per page
// picture, the window's progress bar and its mode settings. It is also the data source of the
// virtual page lists (organizer, add-image window).
//
// UI thread only, except where a declaration says otherwise. `pages` is guarded by pagesMutex;
// no control call and no list notification is made while it is held.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/page_cache.h"
#include "kit/control/virtual_list_box_element.h"
#include "pdf/ops/page_record.h"
#include "pdf/ops/progress.h"
#include "ui/file_record.h"

namespace ui {
class Progress;
class Window;
}  // namespace ui

// What files a window takes (`acceptedKinds`).
enum AcceptedKinds { kAcceptPdf = 1, kAcceptImages = 2, kAcceptPdfAndImages = 3 };

// Whether a window of `acceptedKinds` takes the file at `path` (by its extension).
bool IsAcceptedFile(int acceptedKinds, const std::wstring& path);

// The open-dialog filter of a window that takes `acceptedKinds`.
FileFilterList AcceptedFileFilter(int acceptedKinds);

// The file's creation time (UTC) as "YYYY-MM-DD hh:mm:ss"; its modification time where the file
// system keeps no creation time; empty when the file cannot be opened. Any thread.
std::wstring FileCreateTimeText(const std::wstring& path);

class CPdfDataProvider : public ui::VirtualListBoxElement {
public:
    CPdfDataProvider() = default;
    // Stops the page pictures still being drawn for this model.
    ~CPdfDataProvider() override;
    CPdfDataProvider(const CPdfDataProvider&) = delete;
    CPdfDataProvider& operator=(const CPdfDataProvider&) = delete;

    // ---- the virtual list's data source
    // None / false in the base: the page-list windows make and fill their own items.
    ui::Control* CreateItemControl(ui::VirtualListBox* listBox) override;
    bool FillItemControl(ui::Control* control, size_t index) override;
    size_t GetItemCount() override;
    // An index at or past the end is ignored; selecting in single selection clears the others.
    // No notification.
    void SetItemSelected(size_t index, bool selected) override;
    // False for an index at or past the end.
    bool IsItemSelected(size_t index) override;
    void GetSelectedItems(std::vector<size_t>& selected) override;
    bool IsMultiSelect() override;
    void SetMultiSelect(bool multiSelect) override;

    // ---- page edits; an index outside the list changes nothing and notifies nothing
    virtual void MovePageUp(int index);
    virtual void MovePageDown(int index);
    virtual void RotatePageLeft(int index);
    virtual void RotatePageRight(int index);
    virtual void RemovePage(int index);
    // Shows the entry's picture (without its turns) in the modal preview window over `parent`.
    virtual void PreviewPage(int index, ui::Window* parent);

    // ---- page pictures
    // Makes the pictures of the file that has `addOrder` == `fileId` on MiscThread and inserts
    // them at `insertIndex` (-1: at the end) when they arrive. The job carries copies of the
    // path and of the render box taken now. Drawing stops early when the file is removed or the
    // model goes away.
    void PostLoadPageImages(int insertIndex, int fileId, const std::wstring& path);
    // Any thread: the pictures of one file. Those of an image file: the file itself. Those of
    // a PDF: its pages rendered into the file's cache folder, fitted into `width` x `height`;
    // `error` becomes "保存pdf图片失败" when that folder cannot be made. A failed rendering gives
    // no pictures and no error text. `progress` (may be empty) gets (total, done) reports;
    // once `cancel` is set the rendering stops and gives no pictures. `hold` receives a hold on
    // the file's cache folder (for an image: the folder of its turned copies), which keeps the
    // pictures for as long as it lives; without one (null) they stay until the program ends.
    static std::vector<std::wstring> LoadPageImageFileThread(const std::wstring& path, int width, int height,
                                                             const std::function<void(int, int)>& progress,
                                                             std::wstring& error, const CancelFlag& cancel = nullptr,
                                                             CacheHold* hold = nullptr);
    // The pictures of the file at `fileIndex` arrived (the file is still listed): inserts them as
    // entries at `insertIndex` + k (clamped to the end; -1 appends) and sends count-changed.
    // Windows override it to report `error` and update their views around it.
    virtual void OnPageImagesLoaded(int insertIndex, int fileIndex, const std::wstring& path,
                                    const std::wstring& error, const std::vector<std::wstring>& pictures);

    // ---- progress
    // Any thread: posts UpdateProgress to the UI thread, bound to this provider.
    void PostProgress(int total, int done);
    // UI thread (other threads: nothing): total becomes the bar's maximum when done is 0; the
    // value becomes done, kept inside the bar's range.
    virtual void UpdateProgress(int total, int done);

    // ---- files
    // Fills `record` and appends a copy to `files`. False, with nothing added, for a path already
    // listed (exact text; the box "文件添加重复", unless the test is skipped) and for a file
    // that cannot be opened as a document (PdfGetPageCount has shown its notice).
    virtual bool AddFileRecord(const std::wstring& path, FileRecord& record, bool skipDuplicateTest);
    // The page count AddFileRecord records: 1 for an image, PdfGetPageCount for anything else.
    // False (the file is not added) when the file cannot be taken; a window that takes other
    // files (locked PDFs) counts them itself.
    virtual bool CountFilePages(const std::wstring& path, int& count);
    // Asks for one more PDF or image (same file allowed again) and loads its pages at
    // `insertIndex`. A refused file shows only the page count's notice.
    virtual void AddFileFromDialog(ui::Window* parent, int insertIndex);
    // Called by AddFileFromDialog once the file is recorded; nothing in the base.
    virtual void OnFileAdded(int insertIndex, const std::wstring& path);
    // Adds one entry before `index` (negative or past the end: at the end). Takes no lock and
    // sends nothing: the caller holds pagesMutex and notifies after releasing it.
    void InsertPage(int index, int fileIndex, const std::wstring& picturePath, int pageIndex);

    // ---- files and pages together (keep every fileIndex naming its file)
    // The position in `files` of the file with that addOrder, or -1 when it is gone.
    int FindFileIndex(int fileId) const;
    // Removes file `index` and its page entries; later files' entries move down by one.
    // Sends count-changed when entries went.
    void RemoveFileAt(size_t index);
    // Empties both lists; sends count-changed when there were entries.
    void ClearFilesAndPages();
    // `newPositions[i]` is the new position of old file i: entries are reordered by their file's
    // new position (those of one file keep their order) and take it as their fileIndex.
    // No notification (the windows that show pages redraw themselves).
    void RegroupPages(const std::vector<int>& newPositions);
    // Sorts `files` in one of the five orders of the sort combo (0 order of adding, 1/2 name
    // ascending/descending, 3/4 creation time ascending/descending; files with equal keys keep
    // their order) and regroups the entries. Another order changes nothing.
    void SortFileRecords(int order);
    // A copy of the page list (UI thread; taken under the lock).
    std::vector<PageRecord> GetPages();

    // ---- the model (UI thread)
    std::vector<FileRecord> files;
    ui::Progress* progress = nullptr;
    bool singleFile = true;
    int acceptedKinds = kAcceptPdf;
    bool loadPages = false;
    int renderWidth = 800;
    int renderHeight = 800;

protected:
    // The page-picture jobs under way, by file id: set when their file goes (UI thread).
    std::map<int, std::shared_ptr<std::atomic<bool>>> pictureJobs;
    void CancelPictureJob(int fileId);
    // The cache folders of the listed files' pictures, by file id: a file that goes (or the
    // model itself) lets its pictures go, unless another window shows the same content.
    std::map<int, CacheHold> cacheHolds;
    // Stops the file's pictures and lets its cache folder go.
    void ForgetFile(int fileId);

    // Guarded by pagesMutex.
    std::vector<PageRecord> pages;
    bool multiSelect = false;
    std::mutex pagesMutex;

private:
    // Turns entry `index` clockwise by `quarterTurns` (1..3).
    void TurnPage(int index, int quarterTurns);

    // Next addOrder; never reused, so a late picture never finds another file.
    int nextAddOrder = 0;
};
