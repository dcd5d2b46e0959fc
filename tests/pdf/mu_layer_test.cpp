/*
 * Checks the mu layer over MuPDF. mu::Error carries MuPDF's message and error code, and a thousand
 * failing mu::Call calls in a row still leave the context working. mu::LoadPage rejects indexes
 * outside the document, mu::PdfView rejects a document that is not a PDF, and a shared document
 * handle stays valid after the first one is reset or moved. mu::Ctx gives each thread its own
 * context, and two threads use theirs at the same time.
 */
#include <thread>

#include <gtest/gtest.h>

#include "pdf/mu/document.h"
#include "pdf_test_support.h"

using namespace pdftest;

namespace {

TEST(MuErrorBridge, CarriesMuPdfsMessage) {
    try {
        // The path cannot exist, so the failure comes from inside MuPDF. The test checks that its
        // "cannot open" text and generic error code reach the C++ exception.
        mu::OpenDocument(std::string("/nonexistent/folder/file.pdf"));
        FAIL() << "no exception";
    } catch (const mu::Error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot open"), std::string::npos) << error.what();
        EXPECT_EQ(error.Code(), FZ_ERROR_GENERIC);
    }
}

// Each failing call must leave MuPDF's try stack as it found it; a leak would overflow it.
TEST(MuErrorBridge, ManyErrorsInARowLeaveTheContextUsable) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"one.pdf");
    WriteCornerPdf(pdf, {FixturePage()});
    // After a thousand failures on this thread's context, a real document must still open and
    // count its pages.
    for (int i = 0; i < 1000; ++i)
        EXPECT_THROW(mu::Call(fz_open_document, "/nonexistent.pdf"), mu::Error);
    EXPECT_EQ(PageCount(pdf), 1);
}

TEST(MuDocument, PageOutsideTheDocumentThrows) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"one.pdf");
    WriteCornerPdf(pdf, {FixturePage()});
    const mu::Document document = mu::OpenDocument(pdf);
    // With one page, index 1 and -1 are both outside it and only 0 loads.
    EXPECT_THROW(mu::LoadPage(document, 1), mu::Error);
    EXPECT_THROW(mu::LoadPage(document, -1), mu::Error);
    EXPECT_NO_THROW(mu::LoadPage(document, 0));
}

TEST(MuDocument, PdfViewOfAnImageThrows) {
    TempFolder folder;
    const std::wstring png = folder.File(L"p.png");
    WritePng(png, 2, 2, 0xFF0000);
    // A PNG opens as a document, but asking for its PDF view throws instead of giving a null view.
    EXPECT_THROW(mu::PdfView(mu::OpenDocument(png)), mu::Error);
}

TEST(MuHandle, SharedReferenceOutlivesTheFirst) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"two.pdf");
    WriteCornerPdf(pdf, {FixturePage(), FixturePage()});
    mu::Document first = mu::OpenDocument(pdf);
    // Share takes a second reference. After the first handle is reset it tests false, yet the
    // second still reads the document, and moving it on keeps the document open.
    mu::Document second = first.Share();
    first.Reset();
    EXPECT_FALSE(first);
    EXPECT_EQ(mu::CountPages(second), 2);
    const mu::Document moved = std::move(second);
    EXPECT_EQ(mu::CountPages(moved), 2);
}

// The UI thread and the worker each get their own context and may work at the same time.
TEST(MuContext, EachThreadHasItsOwn) {
    TempFolder folder;
    const std::wstring pdf = folder.File(L"three.pdf");
    WriteCornerPdf(pdf, {FixturePage(), FixturePage(), FixturePage()});
    fz_context* mine = mu::Ctx();
    fz_context* theirs = nullptr;
    int theirCount = 0;
    // The worker counts pages 20 times while this thread does the same. Each gets 3, the contexts
    // differ, and a second mu::Ctx call on this thread returns the same context as the first.
    std::thread worker([&] {
        theirs = mu::Ctx();
        for (int i = 0; i < 20; ++i)
            theirCount = PageCount(pdf);
    });
    int myCount = 0;
    for (int i = 0; i < 20; ++i)
        myCount = PageCount(pdf);
    worker.join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine, mu::Ctx());
    EXPECT_EQ(myCount, 3);
    EXPECT_EQ(theirCount, 3);
}

}  // namespace
