// Document tools of the object-level layer: graft numbers, the font cache, saving with the fixed
// options (catalogue clean-up, encryption kept), new pages and the locked-document refusal.

#include <ostream>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/text_util.h"
#include "layer_fixtures.h"
#include "pdf/layer/pdf_doc_tools.h"

using namespace layertest;
using namespace pdftest;

namespace {

// Each PdfDocTools takes the next number from a shared counter, even when both tools share one
// document. The numbers are above zero and follow each other, and NextGraftId continues the run.
TEST(GraftCounter, EveryToolsGetsANewNumber) {
    const mu::PdfDocument document = OpenPdf(PagesPdf(1));
    PdfDocTools first(document);
    PdfDocTools second(document);
    EXPECT_GT(first.graftId, 0);
    EXPECT_EQ(second.graftId, first.graftId + 1);
    EXPECT_EQ(NextGraftId(), second.graftId + 1);
}

TEST(PdfDocTools, HoldsItsOwnReferenceToTheDocument) {
    mu::PdfDocument document = OpenPdf(PagesPdf(2));
    PdfDocTools tools(document);
    // This drops the test's own reference. Pages can still be counted through tools.document, so
    // the tools keep a reference of their own.
    document.Reset();
    EXPECT_EQ(mu::Call(pdf_count_pages, tools.document.get()), 2);
}

TEST(PdfDocTools, FindFontInfoOfAnUncachedFontIsEmptyAndAddsNothing) {
    PdfDocTools tools(OpenPdf(PagesPdf(1)));
    FontInfo cached;
    cached.xref = 7;
    cached.name = "Helvetica";
    cached.glyphs = {{1, 0.5}};
    tools.fontInfos.push_back(cached);

    // FindFontInfo looks up fontInfos by xref. A miss returns a FontInfo with an empty name and
    // leaves the cache at one entry.
    EXPECT_TRUE(tools.FindFontInfo(8).name.empty());
    EXPECT_EQ(tools.fontInfos.size(), 1u);
    const FontInfo found = tools.FindFontInfo(7);
    EXPECT_EQ(found.name, "Helvetica");
    ASSERT_EQ(found.glyphs.size(), 1u);
    EXPECT_EQ(found.glyphs[0].width, 0.5);
}

struct CatalogueCase {
    const char* name;
    std::string catalogueEntries;
    bool keepsCollection;
    const char* pageMode;  // expected /PageMode after saving, "" for none
};

// Named rather than dumped byte by byte (the padding between the fields is never written).
void PrintTo(const CatalogueCase& c, std::ostream* os) { *os << c.name; }

class SaveCatalogue : public testing::TestWithParam<CatalogueCase> {};

TEST_P(SaveCatalogue, CleansTheCatalogue) {
    const CatalogueCase& c = GetParam();
    // Four objects: the catalogue with the case's entries, a page tree holding one page, and an
    // embedded-file stream as object 4 for the attachment case to point at.
    const std::string pdf = PdfText({"<< /Type /Catalog /Pages 2 0 R " + c.catalogueEntries + " >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                                     StreamObject("/Type /EmbeddedFile", "attached")});
    TempFolder folder;
    const std::wstring path = folder.File(L"saved.pdf");
    PdfDocTools(OpenPdf(pdf)).Save(WideToUtf8(path), "", "");

    const mu::PdfDocument saved = OpenPdfFile(path);
    pdf_obj* root = mu::Call(pdf_dict_get, mu::Call(pdf_trailer, saved.get()), PDF_NAME(Root));
    // The saved catalogue is read back directly, so the checks see what Save wrote rather than the
    // input's entries.
    EXPECT_EQ(mu::Call(pdf_dict_get, root, PDF_NAME(Collection)) != nullptr, c.keepsCollection);
    EXPECT_STREQ(mu::Call(pdf_to_name, mu::Call(pdf_dict_get, root, PDF_NAME(PageMode))), c.pageMode);
    EXPECT_EQ(mu::Call(pdf_count_pages, saved.get()), 1);
}

// Rules for the cases: /Collection is dropped when it is empty or not a dictionary, and kept when
// it has entries. /PageMode becomes UseAttachments when /EmbeddedFiles lists files, and is kept
// otherwise.
const CatalogueCase kCatalogueCases[] = {
    {"EmptyCollectionIsDropped", "/Collection << >>", false, ""},
    {"CollectionThatIsNoDictionaryIsDropped", "/Collection 5", false, ""},
    {"FilledCollectionStays", "/Collection << /View /D >>", true, ""},
    {"AttachedFilesOpenTheAttachmentPane",
     "/PageMode /UseOutlines /Names << /EmbeddedFiles << /Names [(a.txt) << /Type /Filespec "
     "/F (a.txt) /EF << /F 4 0 R >> >>] >> >>",
     false, "UseAttachments"},
    {"NamesWithoutFilesKeepThePageMode", "/PageMode /UseOutlines /Names << /Dests << >> >>", false,
     "UseOutlines"},
};
INSTANTIATE_TEST_SUITE_P(Layer, SaveCatalogue, testing::ValuesIn(kCatalogueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Encrypted with an owner password only, so the file opens without asking. Saving must keep it
// encrypted all the same.
TEST(PdfDocToolsSave, OwnerProtectedDocumentStaysEncrypted) {
    TempFolder folder;
    const std::wstring input = folder.File(L"owner.pdf");
    WriteCornerPdf(input, {FixturePage()}, Encryption{"", "owner-secret"});
    const std::wstring output = folder.File(L"saved.pdf");
    {
        PdfDocTools tools(OpenPdfFile(input));
        // A non-null crypt shows that the input really is encrypted before saving.
        ASSERT_NE(tools.document.get()->crypt, nullptr);
        tools.Save(WideToUtf8(output), "", "");
    }
    const mu::PdfDocument saved = OpenPdfFile(output);
    EXPECT_NE(saved.get()->crypt, nullptr) << "protection was stripped";
    EXPECT_NE(mu::Call(pdf_dict_get, mu::Call(pdf_trailer, saved.get()), PDF_NAME(Encrypt)), nullptr);
    // The saved file still opens without a password, just as the input did.
    EXPECT_FALSE(mu::Call(pdf_needs_password, saved.get()));
    // Still the same page: the red corner square survived re-encryption.
    EXPECT_EQ(RenderPage(output, 0).At(10, 10), Shade::Red);
}

TEST(PdfDocToolsSave, DocumentOpenedWithItsPasswordKeepsThePassword) {
    TempFolder folder;
    const std::wstring input = folder.File(L"user.pdf");
    WriteCornerPdf(input, {FixturePage()}, Encryption{"user-secret", "owner-secret"});
    const std::wstring output = folder.File(L"saved.pdf");
    {
        PdfDocTools tools(OpenPdfFile(input));
        // Authenticates before the page is loaded, so the page's streams can be read decrypted.
        ASSERT_TRUE(mu::Call(pdf_authenticate_password, tools.document.get(), "user-secret"));
        // Asking the layer whether it is open must not spoil the key the password gave.
        PdfPageTools page = LoadPageTools(tools, 0);
        // rfind with position 0 tests that the string starts with the text. The first content
        // stream still starts with the red fill, so the decryption key survived loading the page.
        EXPECT_EQ(ContentTexts(page.Object()).at(0).rfind("1 0 0 rg", 0), 0u);
        tools.Save(WideToUtf8(output), "", "");
    }
    const mu::PdfDocument saved = OpenPdfFile(output);
    // The saved file asks for a password again, refuses a wrong one and accepts the original user
    // password.
    EXPECT_TRUE(mu::Call(pdf_needs_password, saved.get()));
    EXPECT_FALSE(mu::Call(pdf_authenticate_password, saved.get(), "wrong"));
    EXPECT_TRUE(mu::Call(pdf_authenticate_password, saved.get(), "user-secret"));
    EXPECT_EQ(mu::Call(pdf_count_pages, saved.get()), 1);
}

TEST(PdfDocToolsSave, UnencryptedDocumentIsWrittenUnencrypted) {
    TempFolder folder;
    const std::wstring output = folder.File(L"saved.pdf");
    PdfDocTools(OpenPdf(PagesPdf(2))).Save(WideToUtf8(output), "", "");
    const mu::PdfDocument saved = OpenPdfFile(output);
    // A null crypt means the save added no encryption to a plain input.
    EXPECT_EQ(saved.get()->crypt, nullptr);
    EXPECT_EQ(mu::Call(pdf_count_pages, saved.get()), 2);
}

// A document that still needs its password is refused before anything is read or written.
TEST(PdfDocTools, LockedOrEmptyDocumentIsRefused) {
    TempFolder folder;
    const std::wstring locked = folder.File(L"locked.pdf");
    WriteCornerPdf(locked, {FixturePage()}, Encryption{"user", "owner"});
    const std::wstring output = folder.File(L"out.pdf");

    PdfDocTools lockedTools(OpenPdfFile(locked));
    // A default-constructed PdfDocument holds no document at all. It is refused in the same way as
    // the locked one.
    PdfDocTools emptyTools{mu::PdfDocument()};
    for (PdfDocTools* tools : {&lockedTools, &emptyTools}) {
        // Passes only if the call throws std::invalid_argument with exactly this message. A normal
        // return records a failure, and any other exception escapes and fails the test.
        const auto expectRefused = [](const auto& call) {
            try {
                call();
                ADD_FAILURE() << "no exception";
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "document closed or encrypted");
            }
        };
        expectRefused([&] { tools->Save(WideToUtf8(output), "", ""); });
        expectRefused([&] { tools->NewPage(0, 100, 100); });
        expectRefused([&] { tools->GetPageResources(0, 1); });
        expectRefused([&] { LoadPageTools(*tools, 0); });
    }
    // Only the locked input is left in the folder, so the refused Save created no file.
    EXPECT_TRUE(ListFolder(folder.Path()) == std::vector<std::wstring>{L"locked.pdf"});
}

TEST(PdfDocToolsNewPage, InsertsAnEmptyPageAtThePosition) {
    PdfDocTools tools(OpenPdf(PagesPdf(2)));
    // Index 0 inserts the new page before the old first page.
    const mu::PdfPage page = tools.NewPage(0, 595, 842);
    ASSERT_TRUE(page);
    pdf_document* document = tools.document.get();
    ASSERT_EQ(mu::Call(pdf_count_pages, document), 3);
    pdf_obj* first = mu::Call(pdf_lookup_page_obj, document, 0);
    EXPECT_EQ(page.get()->obj, first);
    // The MediaBox comes from the given width and height. The page also gets Rotate 0, an empty
    // indirect Resources dictionary and no Contents.
    EXPECT_EQ(ObjectText(mu::Call(pdf_dict_get, first, PDF_NAME(MediaBox))), "[0 0 595 842]");
    EXPECT_EQ(mu::Call(pdf_to_int, mu::Call(pdf_dict_get, first, PDF_NAME(Rotate))), 0);
    pdf_obj* resources = mu::Call(pdf_dict_get, first, PDF_NAME(Resources));
    EXPECT_TRUE(mu::Call(pdf_is_dict, resources));
    EXPECT_TRUE(mu::Call(pdf_is_indirect, resources));
    EXPECT_EQ(mu::Call(pdf_dict_len, resources), 0);
    EXPECT_EQ(mu::Call(pdf_dict_get, first, PDF_NAME(Contents)), nullptr);
    // The old pages follow, in their order (told apart by their widths).
    for (int i = 1; i <= 2; ++i) {
        pdf_obj* old = mu::Call(pdf_lookup_page_obj, document, i);
        const fz_rect box = mu::Call(pdf_to_rect, mu::Call(pdf_dict_get, old, PDF_NAME(MediaBox)));
        // PagesPdf gives the old pages widths 100 and 200. Finding them at indices 1 and 2 shows
        // both moved down by one and kept their order.
        EXPECT_EQ(box.x1, 100.0f * static_cast<float>(i));
    }
}

TEST(PdfDocToolsNewPage, SheetsInsertedAtZeroOneTwoFollowEachOther) {
    // pdf_create_document starts with no pages, so inserting at indices 0, 1 and 2 appends each
    // page at the end.
    PdfDocTools tools(mu::Own(pdf_create_document));
    for (int i = 0; i < 3; ++i)
        tools.NewPage(i, 100 * (i + 1), 50);
    for (int i = 0; i < 3; ++i) {
        pdf_obj* page = mu::Call(pdf_lookup_page_obj, tools.document.get(), i);
        const fz_rect box = mu::Call(pdf_to_rect, mu::Call(pdf_dict_get, page, PDF_NAME(MediaBox)));
        EXPECT_EQ(box.x1, 100.0f * static_cast<float>(i + 1));
    }
}

}  // namespace
