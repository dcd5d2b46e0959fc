// The file and page model: adding files, the page list's edits and selection, progress, and the
// page pictures that arrive from MiscThread for files that may have moved or gone meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <regex>
#include <thread>

#include "app/data_paths.h"
#include "app/text_util.h"
#include "kit/control/progress.h"
#include "tests/ui/tool_window_test.h"
#include "tests/ui/ui_test_files.h"
#include "ui/pdf_data_provider.h"

namespace {

// Counts the two list notifications.
struct Notifications {
    // Both lambdas capture this, so a Notifications must stay alive while the provider may still
    // call them; each test declares it after the provider it watches.
    explicit Notifications(CPdfDataProvider& provider) {
        // The first callback reports a data change over an inclusive range of entries, and the
        // second reports that the entry count changed.
        provider.RegNotifys(
            [this](size_t first, size_t last) {
                ++dataChanged;
                // Only the newest range is kept, so a test with several data changes can check
                // only the last one.
                lastRange = {first, last};
            },
            [this] { ++countChanged; });
    }
    int dataChanged = 0;
    int countChanged = 0;
    // The default {0, 0} is also a real one-entry range, which is why the edit test reads
    // lastRange only when a data change was counted.
    std::pair<size_t, size_t> lastRange{0, 0};
};

// A file record that needs no file on disk.
FileRecord FakeRecord(const std::wstring& name, int addOrder, const std::wstring& createTime = L"") {
    // The path points at no real file, and pageCount stays 1 however many entries are appended for
    // the record. An empty createTime is what the date sorts below expect to come first when
    // ascending.
    FileRecord record;
    record.path = L"/nowhere/" + name;
    record.name = name;
    record.createTime = createTime;
    record.addOrder = addOrder;
    record.pageCount = 1;
    return record;
}

// Entries named "<prefix><k>" for file `fileIndex`, appended.
void AppendPages(CPdfDataProvider& provider, int fileIndex, const std::wstring& prefix, int count) {
    // Labels such as "p1" stand in the imagePath field; the tests compare them as strings and
    // never open them.
    std::vector<std::wstring> pictures;
    for (int k = 1; k <= count; ++k)
        pictures.push_back(prefix + IntToWString(k));
    // Index -1 appends (see MinusOneAppends), so repeated calls add each batch after the last.
    provider.OnPageImagesLoaded(-1, fileIndex, L"", L"", pictures);
}

// Returns the labels in list order, so a test can check order after an edit by comparing one
// vector.
std::vector<std::wstring> Pictures(CPdfDataProvider& provider) {
    std::vector<std::wstring> names;
    for (const PageRecord& page : provider.GetPages())
        names.push_back(page.imagePath);
    return names;
}

// fileIndex is a position in provider.files, so these values must change whenever the file list is
// reordered or shortened.
std::vector<int> FileIndices(CPdfDataProvider& provider) {
    std::vector<int> indices;
    for (const PageRecord& page : provider.GetPages())
        indices.push_back(page.fileIndex);
    return indices;
}

// Reads the public files vector directly, in its current order.
std::vector<std::wstring> FileNames(const CPdfDataProvider& provider) {
    std::vector<std::wstring> names;
    for (const FileRecord& file : provider.files)
        names.push_back(file.name);
    return names;
}

// A provider with one listed file and the entries p1..p<count>.
std::unique_ptr<CPdfDataProvider> ProviderWithPages(int count) {
    // The single file sits at position 0 with addOrder 0, and every entry p1..p<count> carries
    // fileIndex 0.
    auto provider = std::make_unique<CPdfDataProvider>();
    provider->files.push_back(FakeRecord(L"a.pdf", 0));
    AppendPages(*provider, 0, L"p", count);
    return provider;
}

using Names = std::vector<std::wstring>;

}  // namespace

// ---- adding files

class FileModelTest : public ToolWindowTest {
protected:
    // Writes numbered PDFs of these page counts as a.pdf, b.pdf, ..., adds them to `provider`
    // (render box 40 x 40) and posts the making of their pictures; the tasks do not run yet.
    void AddAndPostLoads(CPdfDataProvider& provider, const std::vector<int>& pageCounts) {
        // The render box must be set before posting, because the job takes the box at post time
        // (see RenderBoxIsTakenWhenTheJobIsPosted).
        provider.renderWidth = provider.renderHeight = 40;
        for (size_t i = 0; i < pageCounts.size(); ++i) {
            // The name comes from the position: i = 0 gives "a.pdf" and i = 1 gives "b.pdf".
            const std::wstring path = File(std::string(1, static_cast<char>('a' + i)) + ".pdf");
            uitest::WriteNumberedPdf(path, pageCounts[i]);
            FileRecord record;
            // An ASSERT inside a void helper returns only from the helper, so the calling test
            // keeps running after a failed add.
            ASSERT_TRUE(provider.AddFileRecord(path, record, false));
            // The job names its file by addOrder and path rather than by list position, which lets
            // later tests sort, remove or clear files before RunTasks.
            provider.PostLoadPageImages(-1, record.addOrder, record.path);
        }
    }
};

// With the duplicate check on, the second add of the same path fails, shows one box that ends with
// the path, and leaves a single record.
TEST_F(FileModelTest, DuplicatePathShowsTheBoxAndKeepsOneRecord) {
    uitest::WriteNumberedPdf(File("a.pdf"), 3);
    CPdfDataProvider provider;
    FileRecord first;
    ASSERT_TRUE(provider.AddFileRecord(File("a.pdf"), first, false));
    RecordBoxes();
    FileRecord second;
    // A third argument of false means the duplicate check is made; the next test passes true to
    // skip it.
    EXPECT_FALSE(provider.AddFileRecord(File("a.pdf"), second, false));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"文件添加重复");
    EXPECT_EQ(boxes[0].text, L"您已经添加过该文件，无需重复添加\n文件：" + File("a.pdf"));
    // The failed add appends nothing to files.
    EXPECT_EQ(provider.files.size(), 1u);
}

// Skipping the check gives two records for one path, each with its own addOrder, so the pictures
// of either record can still be told apart.
TEST_F(FileModelTest, SkippingTheDuplicateTestAddsTheSameFileAgainUnderANewOrder) {
    uitest::WriteNumberedPdf(File("a.pdf"), 3);
    CPdfDataProvider provider;
    FileRecord first;
    FileRecord second;
    ASSERT_TRUE(provider.AddFileRecord(File("a.pdf"), first, true));
    ASSERT_TRUE(provider.AddFileRecord(File("a.pdf"), second, true));
    EXPECT_EQ(provider.files.size(), 2u);
    EXPECT_NE(first.addOrder, second.addOrder);
    EXPECT_TRUE(boxes.empty());
}

// The duplicate check compares path strings exactly, so two paths that differ only in letter case
// both pass.
TEST_F(FileModelTest, PathsThatDifferInLetterCaseAreDifferentFiles) {
    uitest::WriteNumberedPdf(File("report.pdf"), 2);
    uitest::WriteNumberedPdf(File("Report.pdf"), 2);
    CPdfDataProvider provider;
    FileRecord record;
    EXPECT_TRUE(provider.AddFileRecord(File("report.pdf"), record, false));
    EXPECT_TRUE(provider.AddFileRecord(File("Report.pdf"), record, false));
    EXPECT_EQ(provider.files.size(), 2u);
    EXPECT_TRUE(boxes.empty()) << Describe(boxes);
}

// The record is filled from the file itself: the name is the last path part and the page count
// comes from the PDF.
TEST_F(FileModelTest, RecordDescribesTheFile) {
    uitest::WriteNumberedPdf(File("twelve.pdf"), 12);
    CPdfDataProvider provider;
    FileRecord record;
    ASSERT_TRUE(provider.AddFileRecord(File("twelve.pdf"), record, false));
    EXPECT_EQ(record.path, File("twelve.pdf"));
    EXPECT_EQ(record.name, L"twelve.pdf");
    EXPECT_EQ(record.pageCount, 12);
    EXPECT_FALSE(record.sizeText.empty());
    // The creation time is formatted with a four-digit year and two-digit fields, separated by a
    // space between date and time.
    EXPECT_TRUE(std::regex_match(WideToUtf8(record.createTime),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
        << WideToUtf8(record.createTime);
    ASSERT_EQ(provider.files.size(), 1u);
    // The stored record and the one handed back describe the same path.
    EXPECT_EQ(provider.files[0].path, record.path);
}

TEST_F(FileModelTest, ImageFileCountsAsOnePageWithoutBeingOpened) {
    // Not a picture inside: the model decides by the name alone.
    uitest::WriteBytes(File("scan.JPG"), "not really a jpeg");
    CPdfDataProvider provider;
    FileRecord record;
    // The extension is matched in any letter case ("JPG" here), and the content is never read.
    ASSERT_TRUE(provider.AddFileRecord(File("scan.JPG"), record, false));
    EXPECT_EQ(record.pageCount, 1);
}

// A file with only a PDF header fails to open: nothing is added and one box names the file after a
// line break.
TEST_F(FileModelTest, FileThatDoesNotOpenIsNotAdded) {
    uitest::WriteBytes(File("broken.pdf"), "%PDF-1.4 nothing else");
    CPdfDataProvider provider;
    RecordBoxes();
    FileRecord record;
    EXPECT_FALSE(provider.AddFileRecord(File("broken.pdf"), record, false));
    EXPECT_TRUE(provider.files.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"提示");
    EXPECT_EQ(boxes[0].text, L"文件打开失败，请检查文件是否正确！\n文件：" + File("broken.pdf"));
}

// addOrder comes from a counter rather than from the list length. After a is removed the list
// holds one file, so an order taken from the length could repeat b's; c must get a strictly larger
// one.
TEST_F(FileModelTest, OrderOfAddingNeverRepeatsAfterARemoval) {
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        uitest::WriteNumberedPdf(File(name), 1);
    CPdfDataProvider provider;
    FileRecord a;
    FileRecord b;
    FileRecord c;
    ASSERT_TRUE(provider.AddFileRecord(File("a.pdf"), a, false));
    ASSERT_TRUE(provider.AddFileRecord(File("b.pdf"), b, false));
    provider.RemoveFileAt(0);
    ASSERT_TRUE(provider.AddFileRecord(File("c.pdf"), c, false));
    EXPECT_NE(c.addOrder, b.addOrder);
    EXPECT_GT(c.addOrder, b.addOrder);
}

// Only the extension of the last path part counts, and it matches in any letter case; "/a.pdf/b"
// has no extension there, so it is refused.
TEST(AcceptedFileTest, KindsTakeTheirExtensionsInAnyLetterCase) {
    struct Case {
        int kinds;
        const wchar_t* path;
        bool accepted;
    };
    // kAcceptPdfAndImages takes both PDFs and images (gif among them), while a txt file matches
    // neither kind.
    const Case cases[] = {
        {kAcceptPdf, L"/a/b.PDF", true},       {kAcceptPdf, L"/a/b.png", false},
        {kAcceptImages, L"/a/b.pdf", false},   {kAcceptImages, L"/a/b.JpEg", true},
        {kAcceptPdfAndImages, L"/a/b.gif", true}, {kAcceptPdfAndImages, L"/a/b.pdf", true},
        {kAcceptPdfAndImages, L"/a/b.txt", false}, {kAcceptPdf, L"/a.pdf/b", false},
    };
    // The message names the path and the kinds, so a failing row can be found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(IsAcceptedFile(c.kinds, c.path), c.accepted) << WideToUtf8(c.path) << " kinds " << c.kinds;
}

// ---- page edits

namespace {

// The five single-entry edits the page list offers.
enum class Edit { Up, Down, Left, Right, Remove };

struct EditCase {
    const char* name;
    Edit edit;
    int index;
    Names expected;         // pictures afterwards (of p1..p4)
    // Counts callbacks, not entries: a swap of two entries sends one notification whose range
    // covers both.
    int dataChanged;        // data-changed notifications sent
    std::pair<size_t, size_t> range;  // their range
    int countChanged;
};

// gtest prints a parameter through this overload, so a failing case shows its name instead of raw
// bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// The index stays an int here so the cases can pass -1; the provider must reject it as well as
// indices past the end.
void Apply(CPdfDataProvider& provider, Edit edit, int index) {
    switch (edit) {
    case Edit::Up: provider.MovePageUp(index); break;
    case Edit::Down: provider.MovePageDown(index); break;
    case Edit::Left: provider.RotatePageLeft(index); break;
    case Edit::Right: provider.RotatePageRight(index); break;
    case Edit::Remove: provider.RemovePage(index); break;
    }
}

class PageEditTest : public ::testing::TestWithParam<EditCase> {};

}  // namespace

// Out-of-range edits change nothing and send nothing. A swap sends one data change over both
// places, a rotation covers one entry, and a removal sends only a count change.
TEST_P(PageEditTest, ChangesTheListAndNotifiesAfterwards) {
    const EditCase& c = GetParam();
    auto provider = ProviderWithPages(4);
    Notifications notes(*provider);
    Apply(*provider, c.edit, c.index);
    EXPECT_EQ(Pictures(*provider), c.expected);
    EXPECT_EQ(notes.dataChanged, c.dataChanged);
    // The range is compared only when a data change was sent, because the {0, 0} default would
    // otherwise hide a wrong range.
    if (c.dataChanged > 0) {
        EXPECT_EQ(notes.lastRange, c.range);
    }
    EXPECT_EQ(notes.countChanged, c.countChanged);
}

// Each case name becomes the test name through the last lambda, so names must stay letters and
// digits only. For example, Up at 2 swaps entries 2 and 1, turning p1 p2 p3 p4 into p1 p3 p2 p4
// over range {1, 2}; Down at 1 gives the same list.
INSTANTIATE_TEST_SUITE_P(
    Edits, PageEditTest,
    ::testing::Values(
        EditCase{"UpOfFirstDoesNothing", Edit::Up, 0, {L"p1", L"p2", L"p3", L"p4"}, 0, {}, 0},
        EditCase{"UpSwapsWithThePrevious", Edit::Up, 2, {L"p1", L"p3", L"p2", L"p4"}, 1, {1, 2}, 0},
        EditCase{"DownOfLastDoesNothing", Edit::Down, 3, {L"p1", L"p2", L"p3", L"p4"}, 0, {}, 0},
        EditCase{"DownSwapsWithTheNext", Edit::Down, 1, {L"p1", L"p3", L"p2", L"p4"}, 1, {1, 2}, 0},
        EditCase{"UpPastTheEndDoesNothing", Edit::Up, 4, {L"p1", L"p2", L"p3", L"p4"}, 0, {}, 0},
        EditCase{"DownOfNegativeDoesNothing", Edit::Down, -1, {L"p1", L"p2", L"p3", L"p4"}, 0, {}, 0},
        EditCase{"RotateNotifiesTheEntry", Edit::Right, 2, {L"p1", L"p2", L"p3", L"p4"}, 1, {2, 2}, 0},
        EditCase{"RotatePastTheEndDoesNothing", Edit::Left, 9, {L"p1", L"p2", L"p3", L"p4"}, 0, {}, 0},
        EditCase{"RemoveErasesAndTellsTheCount", Edit::Remove, 1, {L"p1", L"p3", L"p4"}, 0, {}, 1},
        EditCase{"RemoveAtTheEndDoesNothing", Edit::Remove, 4, {L"p1", L"p2", L"p3", L"p4"}, 0, {}, 0}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

namespace {

// The edits are applied in order to entry 1 of a two-entry list.
struct TurnCase {
    const char* name;
    std::vector<Edit> edits;
    int expected;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class QuarterTurnTest : public ::testing::TestWithParam<TurnCase> {};

}  // namespace

// quarterTurns wraps modulo 4. Five lefts run 0, 3, 2, 1, 0, 3, and four rights come back to 0.
TEST_P(QuarterTurnTest, StaysWithinZeroToThree) {
    auto provider = ProviderWithPages(2);
    for (Edit edit : GetParam().edits)
        Apply(*provider, edit, 1);
    EXPECT_EQ(provider->GetPages()[1].quarterTurns, GetParam().expected);
    // Turning entry 1 must leave entry 0 at zero.
    EXPECT_EQ(provider->GetPages()[0].quarterTurns, 0) << "only the entry turned";
}

INSTANTIATE_TEST_SUITE_P(
    Turns, QuarterTurnTest,
    ::testing::Values(TurnCase{"LeftFromZeroGivesThree", {Edit::Left}, 3},
                      TurnCase{"RightOnce", {Edit::Right}, 1},
                      TurnCase{"FourRightsComeBack", {Edit::Right, Edit::Right, Edit::Right, Edit::Right}, 0},
                      TurnCase{"LeftUndoesRight", {Edit::Right, Edit::Right, Edit::Left}, 1},
                      TurnCase{"FiveLeftsAreOneLeft", {Edit::Left, Edit::Left, Edit::Left, Edit::Left, Edit::Left}, 3}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

// In single mode each selection clears the rest, so selecting 0, 3, 2 leaves only 2. In multi mode
// all three stay, and they are reported in index order {0, 2, 3}, not in the order they were
// chosen.
TEST(PageSelectionTest, SingleSelectionClearsTheOthersAndMultipleKeepsThem) {
    for (bool multi : {false, true}) {
        auto provider = ProviderWithPages(4);
        Notifications notes(*provider);
        provider->SetMultiSelect(multi);
        provider->SetItemSelected(0, true);
        provider->SetItemSelected(3, true);
        provider->SetItemSelected(2, true);
        // The list starts with 99 so that the check also proves GetSelectedItems replaces the
        // contents instead of appending.
        std::vector<size_t> selected{99};
        provider->GetSelectedItems(selected);
        EXPECT_EQ(selected, multi ? std::vector<size_t>({0, 2, 3}) : std::vector<size_t>({2})) << "multi " << multi;
        // Selection changes send neither notification.
        EXPECT_EQ(notes.dataChanged + notes.countChanged, 0) << "selection sends nothing";
    }
}

// Index 3 is already past the end of a three-entry list; selecting it or 1000 does nothing.
TEST(PageSelectionTest, IndicesPastTheEndAreIgnored) {
    auto provider = ProviderWithPages(3);
    provider->SetItemSelected(3, true);
    provider->SetItemSelected(1000, true);
    EXPECT_FALSE(provider->IsItemSelected(3));
    // size_t(-1) is the largest index and must read as unselected rather than reaching past the
    // list.
    EXPECT_FALSE(provider->IsItemSelected(static_cast<size_t>(-1)));
    std::vector<size_t> selected;
    provider->GetSelectedItems(selected);
    EXPECT_TRUE(selected.empty());
    // Deselecting clears the flag that selecting set.
    provider->SetItemSelected(1, true);
    provider->SetItemSelected(1, false);
    EXPECT_FALSE(provider->IsItemSelected(1));
}

namespace {

// Asks from other threads whether the page list's lock is free: a callback that runs under it
// would keep them waiting.
class LockProbe {
public:
    // The probe keeps a reference, so the provider must outlive it; in the lock test the probe is
    // declared later and so destroyed first.
    explicit LockProbe(CPdfDataProvider& provider) : provider(provider) {}
    // Every probe thread is joined, including one still blocked on a lock, so a lock that is never
    // released hangs the test here instead of leaving a thread that touches a destroyed provider.
    ~LockProbe() {
        for (std::thread& thread : threads)
            thread.join();
    }
    // True when another thread gets the lock. The wait is long so that a slow machine never
    // fails a correct model; only a callback that really holds the lock waits it out.
    bool IsFree() {
        // The promise is shared with the thread, so the thread can still set it after IsFree has
        // given up waiting and returned.
        auto taken = std::make_shared<std::promise<void>>();
        std::future<void> done = taken->get_future();
        threads.emplace_back([this, taken] {
            // GetItemCount stands for any call that takes the page-list lock; it returns only once
            // the lock is free.
            provider.GetItemCount();
            taken->set_value();
        });
        return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }

private:
    CPdfDataProvider& provider;
    std::vector<std::thread> threads;
};

}  // namespace

// Each of these eight calls makes list notifications or bar visibility changes. All nine that
// arrive must find the lock free, because a callback that runs under it would block the probe.
TEST(PageListLockTest, NoNotificationOrControlCallbackRunsUnderTheLock) {
    auto provider = ProviderWithPages(4);
    // A second file at position 1 gives OnPageImagesLoaded(1, 1, ...) and RemoveFileAt(1) a file
    // to name.
    provider->files.push_back(FakeRecord(L"b.pdf", 1));
    ui::Progress bar;
    bar.SetVisible(true);
    provider->progress = &bar;
    std::vector<bool> free;
    LockProbe probe(*provider);
    provider->RegNotifys([&](size_t, size_t) { free.push_back(probe.IsFree()); },
                         [&] { free.push_back(probe.IsFree()); });
    bar.AttachEvent(ui::kEventVisibleChange, [&](const ui::EventArgs&) {
        free.push_back(probe.IsFree());
        return true;
    });
    provider->MovePageUp(1);
    provider->MovePageDown(1);
    provider->RotatePageLeft(0);
    provider->RotatePageRight(0);
    provider->RemovePage(0);
    provider->OnPageImagesLoaded(1, 1, L"", L"", {L"n1"});
    provider->RemoveFileAt(1);
    provider->ClearFilesAndPages();
    // The exact count also proves that no expected callback was skipped, since a missing one would
    // leave nothing to check.
    EXPECT_EQ(free.size(), 9u);
    for (size_t i = 0; i < free.size(); ++i)
        EXPECT_TRUE(free[i]) << "callback " << i << " ran while the page list was locked";
}

// ---- inserting loaded pictures

namespace {

// existing is the number of entries p1..pN in the list before the insert.
struct InsertCase {
    const char* name;
    int existing;     // entries p1..pN before
    int insertIndex;
    Names expected;
};

void PrintTo(const InsertCase& c, std::ostream* os) { *os << c.name; }

class InsertPicturesTest : public ::testing::TestWithParam<InsertCase> {};

}  // namespace

// Inserted entries take their fileIndex from the call and their pageIndex from their place in the
// batch. They start with no turns and unselected, and the whole batch sends one count change.
TEST_P(InsertPicturesTest, LandInOrderAtTheirPlace) {
    const InsertCase& c = GetParam();
    auto provider = ProviderWithPages(c.existing);
    provider->files.push_back(FakeRecord(L"b.pdf", 1));
    Notifications notes(*provider);
    provider->OnPageImagesLoaded(c.insertIndex, 1, L"", L"", {L"n1", L"n2", L"n3"});
    EXPECT_EQ(Pictures(*provider), c.expected);
    EXPECT_EQ(notes.countChanged, 1);
    for (const PageRecord& page : provider->GetPages()) {
        // Entries whose label starts with 'n' are the inserted ones; the others came from
        // ProviderWithPages.
        if (page.imagePath[0] == L'n') {
            EXPECT_EQ(page.fileIndex, 1);
            // For example, "n2" gives L'2' - L'1' = 1, the batch's second page.
            EXPECT_EQ(page.pageIndex, page.imagePath[1] - L'1');
            EXPECT_EQ(page.quarterTurns, 0);
            EXPECT_FALSE(page.selected);
        }
    }
}

// Inserting at 3 into p1..p5 puts n1 n2 n3 before p4, in batch order.
INSTANTIATE_TEST_SUITE_P(
    Places, InsertPicturesTest,
    ::testing::Values(
        InsertCase{"AtThreeGiveThreeFourFive", 5, 3, {L"p1", L"p2", L"p3", L"n1", L"n2", L"n3", L"p4", L"p5"}},
        InsertCase{"MinusOneAppends", 2, -1, {L"p1", L"p2", L"n1", L"n2", L"n3"}},
        InsertCase{"AtZeroGoFirst", 2, 0, {L"n1", L"n2", L"n3", L"p1", L"p2"}},
        InsertCase{"AtTheEndAppend", 2, 2, {L"p1", L"p2", L"n1", L"n2", L"n3"}},
        // Entries were removed while the pictures were made: the place now lies past the end.
        InsertCase{"PastTheEndAppendInOrder", 2, 7, {L"p1", L"p2", L"n1", L"n2", L"n3"}}),
    [](const ::testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

// ---- progress

namespace {

// Each pair is one UpdateProgress call, applied in order; max and value are what the bar must show
// afterwards.
struct ProgressCase {
    const char* name;
    std::vector<std::pair<int, int>> calls;  // (total, done) in order
    int64_t max;
    int64_t value;
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ProgressTest : public ToolWindowTest, public ::testing::WithParamInterface<ProgressCase> {};

}  // namespace

// On this thread, UpdateProgress sets the bar at once. A call with done 0 sets the maximum, later
// totals leave it alone, and the value is kept between 0 and the maximum, so 12 shows 10 and -3
// shows 0.
TEST_P(ProgressTest, MovesTheBarOnTheUiThread) {
    const ProgressCase& c = GetParam();
    ui::Progress bar;
    CPdfDataProvider provider;
    provider.progress = &bar;
    for (const auto& [total, done] : c.calls)
        provider.UpdateProgress(total, done);
    EXPECT_EQ(bar.GetMaxValue(), c.max);
    EXPECT_EQ(bar.GetValue(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ProgressTest,
    ::testing::Values(ProgressCase{"StartSetsTheMaximum", {{10, 0}}, 10, 0},
                      ProgressCase{"DoneMovesTheValue", {{10, 0}, {10, 4}}, 10, 4},
                      ProgressCase{"DonePastTheMaximumShowsTheMaximum", {{10, 0}, {10, 12}}, 10, 10},
                      ProgressCase{"TotalOnlyCountsAtTheStart", {{10, 0}, {50, 7}}, 10, 7},
                      ProgressCase{"NegativeDoneShowsTheMinimum", {{10, 0}, {10, 5}, {10, -3}}, 10, 0}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

// From another thread UpdateProgress changes nothing, so the bar keeps its own 100 and 0.
// PostProgress only queues the change: RunTasks applies the two reports in order, the first with
// done 0 setting the maximum to 20 and the second the value to 5.
TEST_F(FileModelTest, ProgressFromAnotherThreadChangesNothingUntilPosted) {
    ui::Progress bar;
    CPdfDataProvider provider;
    provider.progress = &bar;
    std::thread([&] {
        provider.UpdateProgress(10, 0);
        provider.PostProgress(20, 0);
        provider.PostProgress(20, 5);
    }).join();
    EXPECT_EQ(bar.GetMaxValue(), 100);
    EXPECT_EQ(bar.GetValue(), 0);
    RunTasks();
    EXPECT_EQ(bar.GetMaxValue(), 20);
    EXPECT_EQ(bar.GetValue(), 5);
}

// Without a bar, progress goes nowhere: the pictures still arrive, and nothing of it is kept for
// a bar attached later, which starts from its own values and follows only later reports.
TEST_F(FileModelTest, ProgressWithoutABarIsDroppedAndPicturesStillArrive) {
    uitest::WriteNumberedPdf(File("two.pdf"), 2);
    CPdfDataProvider provider;
    provider.renderWidth = provider.renderHeight = 40;
    FileRecord record;
    ASSERT_TRUE(provider.AddFileRecord(File("two.pdf"), record, false));
    // With progress null, both the direct and the posted report are discarded.
    provider.UpdateProgress(10, 3);
    provider.PostProgress(10, 7);
    provider.PostLoadPageImages(-1, record.addOrder, record.path);
    RunTasks();
    EXPECT_EQ(provider.GetPages().size(), 2u);

    ui::Progress bar;
    provider.progress = &bar;
    // The newly attached bar still shows its own defaults, so nothing from the earlier reports was
    // stored for it.
    EXPECT_EQ(bar.GetMaxValue(), 100);
    EXPECT_EQ(bar.GetValue(), 0);
    // Once a bar is attached, reports apply as usual, starting with a done-0 call that sets the
    // maximum.
    provider.UpdateProgress(4, 0);
    provider.UpdateProgress(4, 2);
    EXPECT_EQ(bar.GetMaxValue(), 4);
    EXPECT_EQ(bar.GetValue(), 2);
}

// ---- pictures made on MiscThread

TEST_F(FileModelTest, PdfPicturesArriveForTheirFile) {
    uitest::WriteNumberedPdf(File("three.pdf"), 3);
    CPdfDataProvider provider;
    // The render box shows up in each picture's name, so pictures made at different sizes are
    // different files.
    provider.renderWidth = 60;
    provider.renderHeight = 60;
    FileRecord record;
    ASSERT_TRUE(provider.AddFileRecord(File("three.pdf"), record, false));
    Notifications notes(provider);
    provider.PostLoadPageImages(-1, record.addOrder, record.path);
    RunTasks();
    const std::vector<PageRecord> pages = provider.GetPages();
    ASSERT_EQ(pages.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pages[k].pageIndex, k);
        EXPECT_EQ(pages[k].fileIndex, 0);
        EXPECT_TRUE(std::filesystem::exists(WideToUtf8(pages[k].imagePath))) << WideToUtf8(pages[k].imagePath);
        EXPECT_NE(pages[k].imagePath.find(L"-60-60.png"), std::wstring::npos) << "fitted into the render box";
    }
    // The whole file arrives as one batch and sends a single count change.
    EXPECT_EQ(notes.countChanged, 1);
}

// An image file is not rendered: its one entry points at the file itself.
TEST_F(FileModelTest, ImageFileGivesOneEntryShowingTheImageItself) {
    uitest::WritePng(File("photo.png"), 20, 10);
    CPdfDataProvider provider;
    FileRecord record;
    ASSERT_TRUE(provider.AddFileRecord(File("photo.png"), record, false));
    provider.PostLoadPageImages(-1, record.addOrder, record.path);
    RunTasks();
    const std::vector<PageRecord> pages = provider.GetPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].imagePath, File("photo.png"));
    EXPECT_EQ(pages[0].pageIndex, 0);
}

TEST_F(FileModelTest, RenderBoxIsTakenWhenTheJobIsPosted) {
    uitest::WriteNumberedPdf(File("one.pdf"), 1);
    CPdfDataProvider provider;
    provider.renderWidth = 40;
    provider.renderHeight = 40;
    FileRecord record;
    ASSERT_TRUE(provider.AddFileRecord(File("one.pdf"), record, false));
    provider.PostLoadPageImages(-1, record.addOrder, record.path);
    provider.renderWidth = 90;  // a later change does not reach the queued job
    RunTasks();
    ASSERT_EQ(provider.GetPages().size(), 1u);
    // The name still carries the 40 x 40 box in use when the job was posted.
    EXPECT_NE(provider.GetPages()[0].imagePath.find(L"-40-40.png"), std::wstring::npos);
}

// a has 2 pages and b has 3. Removing a before the jobs run drops a's pictures. b moves to
// position 0, and its pages carry 0, so the file is found again when the pictures arrive.
TEST_F(FileModelTest, PicturesOfARemovedFileAreDropped) {
    CPdfDataProvider provider;
    AddAndPostLoads(provider, {2, 3});
    provider.RemoveFileAt(0);
    RunTasks();
    const std::vector<PageRecord> pages = provider.GetPages();
    ASSERT_EQ(pages.size(), 3u) << "only b's pages";
    for (const PageRecord& page : pages)
        EXPECT_EQ(page.fileIndex, 0);
}

// Drawing the pages of a file that is gone would only keep the worker from the next file.
TEST_F(FileModelTest, PagesOfAFileRemovedOrClearedAreNotDrawn) {
    // The check runs once with a single removal and once with a clear; 30 pages make a file whose
    // drawing would be real work.
    for (const bool clear : {false, true}) {
        const std::string name = clear ? "cleared.pdf" : "removed.pdf";
        uitest::WriteNumberedPdf(File(name), 30);
        CPdfDataProvider provider;
        provider.renderWidth = provider.renderHeight = 40;
        FileRecord record;
        ASSERT_TRUE(provider.AddFileRecord(File(name), record, false));
        provider.PostLoadPageImages(-1, record.addOrder, record.path);
        if (clear)
            provider.ClearFilesAndPages();
        else
            provider.RemoveFileAt(0);
        RunTasks();
        // An empty name, or a folder with nothing in it, both mean no page of the gone file was
        // drawn.
        const std::wstring cache = GetFileCacheFolder(File(name));
        std::error_code error;
        EXPECT_TRUE(cache.empty() || std::filesystem::is_empty(WideToUtf8(cache), error)) << name;
        EXPECT_TRUE(provider.GetPages().empty()) << name;
    }
}

// a's job was posted first, so its two pages come first even though a is now second in the list.
TEST_F(FileModelTest, PicturesFollowTheirFileWhenTheListIsSortedMeanwhile) {
    CPdfDataProvider provider;
    AddAndPostLoads(provider, {2, 3});
    // Order 2 sorts names in descending order, as in the sort cases below.
    provider.SortFileRecords(2);  // by name, descending: b, a
    ASSERT_EQ(FileNames(provider), (Names{L"b.pdf", L"a.pdf"}));
    RunTasks();
    ASSERT_EQ(provider.GetItemCount(), 5u);
    // a's two pages name a (now at 1), b's three name b (now at 0).
    EXPECT_EQ(FileIndices(provider), (std::vector<int>{1, 1, 0, 0, 0}));
}

TEST_F(FileModelTest, PicturesOfClearedFilesAreDropped) {
    uitest::WriteNumberedPdf(File("a.pdf"), 2);
    uitest::WriteNumberedPdf(File("b.pdf"), 1);
    CPdfDataProvider provider;
    provider.renderWidth = provider.renderHeight = 40;
    FileRecord a;
    ASSERT_TRUE(provider.AddFileRecord(File("a.pdf"), a, false));
    provider.PostLoadPageImages(-1, a.addOrder, a.path);
    provider.ClearFilesAndPages();
    // A file added after the clear sits where a was: a's pictures must not land on it.
    FileRecord b;
    ASSERT_TRUE(provider.AddFileRecord(File("b.pdf"), b, false));
    provider.PostLoadPageImages(-1, b.addOrder, b.path);
    RunTasks();
    // Only b's single page arrives; a's two were dropped even though b now sits at a's old place.
    EXPECT_EQ(provider.GetPages().size(), 1u);
}

// The provider is destroyed while both its render job and its progress report are still queued.
TEST_F(FileModelTest, QueuedWorkOfAClosedWindowNeverRuns) {
    uitest::WriteNumberedPdf(File("a.pdf"), 2);
    auto provider = std::make_unique<CPdfDataProvider>();
    provider->renderWidth = provider->renderHeight = 40;
    FileRecord a;
    ASSERT_TRUE(provider->AddFileRecord(File("a.pdf"), a, false));
    provider->PostLoadPageImages(-1, a.addOrder, a.path);
    provider->PostProgress(10, 1);
    provider.reset();
    RunTasks();  // a task that ran would touch a deleted provider (AddressSanitizer reports it)
    // The render job was dropped unrun: no page picture was made for the file.
    const std::wstring cache = GetFileCacheFolder(File("a.pdf"));
    // The folder's name exists even for a file never drawn, so emptiness can be checked.
    ASSERT_FALSE(cache.empty());
    EXPECT_TRUE(!std::filesystem::exists(WideToUtf8(cache)) || std::filesystem::is_empty(WideToUtf8(cache)))
        << WideToUtf8(cache);
}

// The loader is static and can be called without a provider. A file that does not exist yields no
// pictures and this error text.
TEST_F(FileModelTest, LoaderReportsACacheFolderItCannotMake) {
    std::wstring error;
    const auto pictures =
        CPdfDataProvider::LoadPageImageFileThread(File("missing.pdf"), 100, 100, nullptr, error);
    EXPECT_TRUE(pictures.empty());
    EXPECT_EQ(error, L"保存pdf图片失败");
}

TEST_F(FileModelTest, LoaderGivesNothingForAFileThatDoesNotRender) {
    uitest::WriteBytes(File("broken.pdf"), "%PDF-1.4 broken");
    // The error starts non-empty to show the loader clears it when rendering fails without a
    // folder error.
    std::wstring error = L"left over";
    const auto pictures =
        CPdfDataProvider::LoadPageImageFileThread(File("broken.pdf"), 100, 100, nullptr, error);
    EXPECT_TRUE(pictures.empty());
    EXPECT_TRUE(error.empty());
}

// ---- files and pages together (file-list editing keeps every entry's fileIndex)

namespace {

// Files A, B, C with pages a1 a2, b1, c1 c2.
std::unique_ptr<CPdfDataProvider> ThreeFiles() {
    // The three files have addOrder 0 to 2. The entries a1 a2 b1 c1 c2 carry fileIndex 0 0 1 2 2.
    auto provider = std::make_unique<CPdfDataProvider>();
    provider->files = {FakeRecord(L"A.pdf", 0), FakeRecord(L"B.pdf", 1), FakeRecord(L"C.pdf", 2)};
    AppendPages(*provider, 0, L"a", 2);
    AppendPages(*provider, 1, L"b", 1);
    AppendPages(*provider, 2, L"c", 2);
    return provider;
}

}  // namespace

// The caller moves the file records itself, and RegroupPages reorders only the entries and
// renumbers their fileIndex. Every permutation used in these tests swaps two neighbours, so it is
// its own inverse.
TEST(FileListModelTest, MovingCUpRegroupsThePages) {
    auto provider = ThreeFiles();
    std::swap(provider->files[1], provider->files[2]);
    provider->RegroupPages({0, 2, 1});
    EXPECT_EQ(Pictures(*provider), (Names{L"a1", L"a2", L"c1", L"c2", L"b1"}));
    EXPECT_EQ(FileIndices(*provider), (std::vector<int>{0, 0, 1, 1, 2}));
}

// Removing B drops b1, and C's entries drop from index 2 to 1; the change sends one count
// notification.
TEST(FileListModelTest, RemovingBTakesItsPagesAndRenumbersTheLaterOnes) {
    auto provider = ThreeFiles();
    Notifications notes(*provider);
    provider->RemoveFileAt(1);
    EXPECT_EQ(FileNames(*provider), (Names{L"A.pdf", L"C.pdf"}));
    EXPECT_EQ(Pictures(*provider), (Names{L"a1", L"a2", L"c1", L"c2"}));
    EXPECT_EQ(FileIndices(*provider), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(notes.countChanged, 1);
}

// Removing the later file first leaves A at 0. Removing A then moves B from 1 to 0.
TEST(FileListModelTest, RemovingAAndCLeavesBAtZero) {
    auto provider = ThreeFiles();
    provider->RemoveFileAt(2);
    provider->RemoveFileAt(0);
    EXPECT_EQ(FileNames(*provider), (Names{L"B.pdf"}));
    EXPECT_EQ(Pictures(*provider), (Names{L"b1"}));
    EXPECT_EQ(FileIndices(*provider), (std::vector<int>{0}));
}

// Clearing empties both lists and sends one count change.
TEST(FileListModelTest, ClearingEmptiesBothListsAndTellsTheList) {
    auto provider = ThreeFiles();
    Notifications notes(*provider);
    provider->ClearFilesAndPages();
    EXPECT_TRUE(provider->files.empty());
    EXPECT_EQ(provider->GetItemCount(), 0u);
    EXPECT_EQ(notes.countChanged, 1);
}

namespace {

// The order codes are 0 for the order of adding, 1 and 2 for names ascending and descending, and 3
// and 4 for dates ascending and descending; 7 is unknown and changes nothing.
struct SortCase {
    const char* name;
    std::vector<FileRecord> files;  // in list order
    int order;
    Names expected;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class SortFilesTest : public ::testing::TestWithParam<SortCase> {};

}  // namespace

TEST_P(SortFilesTest, SortsStablyAndKeepsEachFilesPages) {
    const SortCase& c = GetParam();
    CPdfDataProvider provider;
    provider.files = c.files;
    for (size_t i = 0; i < c.files.size(); ++i)
        AppendPages(provider, static_cast<int>(i), c.files[i].name + L"#", 2);
    provider.SortFileRecords(c.order);
    EXPECT_EQ(FileNames(provider), c.expected);
    // Pages follow their files, in page order, and name them by their new place.
    Names expectedPictures;
    std::vector<int> expectedIndices;
    for (size_t i = 0; i < provider.files.size(); ++i) {
        for (int k = 1; k <= 2; ++k) {
            expectedPictures.push_back(provider.files[i].name + L"#" + IntToWString(k));
            expectedIndices.push_back(static_cast<int>(i));
        }
    }
    // Files with equal names share picture names; the indices still tell them apart.
    EXPECT_EQ(FileIndices(provider), expectedIndices);
    EXPECT_EQ(Pictures(provider), expectedPictures);
}

// Names compare by code unit. "B" comes before "a", and "a.pdf" comes before "ab.pdf" because '.'
// is below 'b', not because of length. Dates compare as strings, which matches time order in their
// fixed-width format; an empty date comes first ascending and last descending. Order 0 sorts by
// addOrder, so c, a, b with orders 2, 0, 1 come back as a, b, c.
INSTANTIATE_TEST_SUITE_P(
    Orders, SortFilesTest,
    ::testing::Values(
        SortCase{"NameDescendingByCodeUnits",
                 {FakeRecord(L"a.pdf", 0), FakeRecord(L"B.pdf", 1), FakeRecord(L"c.pdf", 2)}, 2,
                 {L"c.pdf", L"a.pdf", L"B.pdf"}},
        SortCase{"NameAscendingPutsCapitalsFirst",
                 {FakeRecord(L"a.pdf", 0), FakeRecord(L"B.pdf", 1), FakeRecord(L"c.pdf", 2)}, 1,
                 {L"B.pdf", L"a.pdf", L"c.pdf"}},
        SortCase{"ShorterNameFirst", {FakeRecord(L"ab.pdf", 0), FakeRecord(L"a.pdf", 1)}, 1, {L"a.pdf", L"ab.pdf"}},
        SortCase{"ChineseByCharacterCode", {FakeRecord(L"乙.pdf", 0), FakeRecord(L"甲.pdf", 1)}, 1,
                 {L"乙.pdf", L"甲.pdf"}},
        SortCase{"BackToTheOrderOfAdding",
                 {FakeRecord(L"c.pdf", 2), FakeRecord(L"a.pdf", 0), FakeRecord(L"b.pdf", 1)}, 0,
                 {L"a.pdf", L"b.pdf", L"c.pdf"}},
        SortCase{"DateAscendingEmptyFirst",
                 {FakeRecord(L"x.pdf", 0, L"2024-05-01 10:00:00"), FakeRecord(L"y.pdf", 1, L""),
                  FakeRecord(L"z.pdf", 2, L"2023-01-01 00:00:00")},
                 3, {L"y.pdf", L"z.pdf", L"x.pdf"}},
        SortCase{"DateDescending",
                 {FakeRecord(L"x.pdf", 0, L"2024-05-01 10:00:00"), FakeRecord(L"y.pdf", 1, L""),
                  FakeRecord(L"z.pdf", 2, L"2023-01-01 00:00:00")},
                 4, {L"x.pdf", L"z.pdf", L"y.pdf"}},
        SortCase{"EqualNamesKeepTheirOrderDescending",
                 {FakeRecord(L"same.pdf", 0), FakeRecord(L"other.pdf", 1), FakeRecord(L"same.pdf", 2)}, 2,
                 {L"same.pdf", L"same.pdf", L"other.pdf"}},
        SortCase{"UnknownOrderChangesNothing", {FakeRecord(L"b.pdf", 0), FakeRecord(L"a.pdf", 1)}, 7,
                 {L"b.pdf", L"a.pdf"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

// Only the paths tell the two same.pdf records apart. They keep their first-then-second order both
// when they lead the descending list and when they trail "other" in ascending order, so descending
// is a stable sort of its own and not a reversed ascending one.
TEST(FileListModelTest, EqualNamesKeepTheirOrderAmongThemselves) {
    CPdfDataProvider provider;
    provider.files = {FakeRecord(L"same.pdf", 0), FakeRecord(L"other.pdf", 1), FakeRecord(L"same.pdf", 2)};
    provider.files[0].path = L"/first/same.pdf";
    provider.files[2].path = L"/second/same.pdf";
    provider.SortFileRecords(2);
    EXPECT_EQ(provider.files[0].path, L"/first/same.pdf");
    EXPECT_EQ(provider.files[1].path, L"/second/same.pdf");
    provider.SortFileRecords(1);
    EXPECT_EQ(provider.files[1].path, L"/first/same.pdf");
    EXPECT_EQ(provider.files[2].path, L"/second/same.pdf");
}

// The counts 7, 13, 1 and 19 add up to 40. Because they are uneven, a regroup that moved the wrong
// number of entries for a file would shift the labels after it.
TEST(FileListModelTest, FortyEntriesKeepEveryFilesPageOrderAfterAMove) {
    CPdfDataProvider provider;
    const int counts[] = {7, 13, 1, 19};
    for (int f = 0; f < 4; ++f) {
        provider.files.push_back(FakeRecord(L"f" + IntToWString(f) + L".pdf", f));
        AppendPages(provider, f, L"f" + IntToWString(f) + L"-", counts[f]);
    }
    ASSERT_EQ(provider.GetItemCount(), 40u);
    // Move the last file up twice, then the first down once.
    provider.RegroupPages({0, 1, 3, 2});
    provider.RegroupPages({0, 2, 1, 3});
    provider.RegroupPages({1, 0, 2, 3});
    // f0 f1 f3 f2, then f0 f3 f1 f2, then f3 f0 f1 f2.
    const int order[] = {3, 0, 1, 2};
    Names expected;
    std::vector<int> indices;
    for (int position = 0; position < 4; ++position) {
        for (int k = 1; k <= counts[order[position]]; ++k) {
            expected.push_back(L"f" + IntToWString(order[position]) + L"-" + IntToWString(k));
            indices.push_back(position);
        }
    }
    EXPECT_EQ(Pictures(provider), expected);
    EXPECT_EQ(FileIndices(provider), indices);
}
