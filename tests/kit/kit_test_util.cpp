/*
 * Builds the fixtures the kit's tests share: gtest printers for geometry and size values, a
 * self-removing temporary folder, a small tree of theme, layout and language files, and two ways
 * of packing that tree into a zip archive. WriteTestResources fills base/resources through
 * WriteFile and has to run before either zip function, because both walk that folder and store
 * entries under names beginning with resources/. ZipWithCommand needs the zip binary that
 * HaveZipCommand looks for, while ZipWithLibzip can also encrypt each entry.
 */
#include "kit_test_util.h"

#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <system_error>
#include <vector>

namespace ui {

// gtest finds these PrintTo overloads through argument-dependent lookup, so they must stay in
// namespace ui for failed comparisons to print readable values.
void PrintTo(const UiRect& r, std::ostream* os) { *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}"; }
void PrintTo(const UiSize& s, std::ostream* os) { *os << "{" << s.cx << "," << s.cy << "}"; }
// All three fields are printed whatever the kind, and the kind is shown as its underlying integer.
void PrintTo(const SizeValue& v, std::ostream* os) {
    *os << "SizeValue{kind " << static_cast<int>(v.kind) << ", " << v.pixels << " px, " << v.percent << " %}";
}

}  // namespace ui

namespace kittest {

namespace fs = std::filesystem;

// mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable,
// NUL-terminated buffer. If it fails, m_path stays empty, Path() returns an empty path and the
// destructor removes nothing.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kit-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) m_path = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!m_path.empty()) fs::remove_all(m_path, ec);
}

// Missing parent folders are created first. Binary mode writes the bytes unchanged, so the
// language file's byte order mark and line endings survive. Write failures are not reported.
void WriteFile(const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

namespace {

// A PNG signature and header chunk saying 100 x 50: enough for the kit's size reader.
std::string PngHeader(int width, int height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    // The explicit length is needed because the literal holds NUL bytes, which would otherwise end
    // the string at the first one. The five bytes below are built the same way.
    png += std::string("\0\0\0\x0dIHDR", 8);
    // Each size is written as four bytes, most significant first, so 100 becomes 00 00 00 64 and
    // 50 becomes 00 00 00 32.
    for (int value : {width, height}) {
        png.push_back(static_cast<char>((value >> 24) & 0xFF));
        png.push_back(static_cast<char>((value >> 16) & 0xFF));
        png.push_back(static_cast<char>((value >> 8) & 0xFF));
        png.push_back(static_cast<char>(value & 0xFF));
    }
    png += std::string("\x08\x06\0\0\0", 5);
    return png;
}

}  // namespace

void WriteTestResources(const fs::path& base) {
    const fs::path theme = base / "resources" / "themes" / "default";
    WriteFile(theme / "global.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Global>
  <FontResource file="NotoSansCJK-Regular.ttc"/>
  <Font id="system_14" name="Noto Sans CJK SC" size="14" default="true"/>
  <Font id="title_16" name="Noto Sans CJK SC" size="16" bold="true"/>
  <TextColor name="primary" value="#2F6BFF"/>
  <TextColor name="default_text_color" value="#FF1F2329"/>
  <Class name="btn_primary" value="font=&quot;title_16&quot; normal_text_color=&quot;white&quot; bkcolor=&quot;primary&quot; height=&quot;36&quot;"/>
  <Image file="public/loading/loading.png" rotate="1200"/>
</Global>
)");
    WriteFile(theme / "pelzorvin" / "testWnd.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="400,300" caption="0,0,0,40" default_button="confirm_btn" text="测试">
  <Class name="local_title" value="font=&quot;title_16&quot;"/>
  <VBox name="root" bkcolor="#FFFFFFFF" padding="10,10,10,10">
    <HBox name="title_bar" height="40">
      <Label name="MessageTitle" text_id="STR_TITLE" class="local_title"/>
      <Control/>
      <Button name="close_btn" width="24" height="24" bkimage="file='../public/close.svg' halign='center'"/>
    </HBox>
    <Label name="MessageText" text="你好" singleline="false" width="stretch"/>
    <RichEdit name="page_edit" height="36" prompt_text="例如 1,3,6-8" limit_text="20"/>
    <Combo name="sort_combo" width="160" height="36"/>
    <Progress name="progress_ctrl" height="4" max="100" value="30" visible="false"/>
    <CardLayout name="cardlist" height="60" item_size="168,148" child_margin="16"/>
    <UnknownThing name="skipped"><Label name="inside_skipped"/></UnknownThing>
    <ListBox name="file_list" height="60" multi_select="true"/>
    <HBox height="36" child_halign="right">
      <Button name="cancel_btn" text="取消" width="80"/>
      <Button name="confirm_btn" text="确定" class="btn_primary" width="80"/>
    </HBox>
  </VBox>
</Window>
)");
    WriteFile(theme / "pelzorvin" / "filelistitem.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Window>
  <ListBoxItem height="48" selected_normal_color="#E8F0FF">
    <HBox child_margin="8">
      <Control name="control_img" width="32" height="32" valign="center"/>
      <Label name="filename_lbl" width="stretch"/>
    </HBox>
  </ListBoxItem>
</Window>
)");
    WriteFile(theme / "public" / "close.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'><path d='M6 6L18 18'/></svg>");
    WriteFile(theme / "public" / "loading" / "loading.png", PngHeader(100, 50));
    // The file starts with a UTF-8 byte order mark and a ';' line. The escape \\n puts a backslash
    // and an n into STR_TWO's value, not a line break.
    WriteFile(base / "resources" / "lang" / "zh_CN.txt", "\xEF\xBB\xBF; texts\nSTR_TITLE = 合并文件\nSTR_TWO=a\\nb\n");
}

bool ZipWithLibzip(const fs::path& base, const fs::path& zipPath, const std::string& password, uint16_t method) {
    int error = 0;
    // ZIP_CREATE with ZIP_TRUNCATE opens a new or emptied archive, and libzip writes the entries
    // only when zip_close runs.
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    bool ok = true;
    for (const auto& entry : fs::recursive_directory_iterator(base / "resources")) {
        if (!entry.is_regular_file()) continue;
        // Names are taken relative to base in generic form, so entries read resources/... with
        // forward slashes.
        const std::string name = fs::relative(entry.path(), base).generic_string();
        zip_source_t* source = zip_source_file(archive, entry.path().c_str(), 0, -1);
        if (!source) {
            ok = false;
            break;
        }
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // A failed zip_file_add leaves the source with the caller, so it is freed here.
            zip_source_free(source);
            ok = false;
            break;
        }
        // Encryption is set per entry after the entry is added. ZIP_EM_NONE skips the call and
        // leaves entries unencrypted.
        if (method != ZIP_EM_NONE &&
            zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), method, password.c_str()) != 0) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        // On any failure the archive is discarded without writing, and the caller gets false.
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

bool HaveZipCommand() { return access("/usr/bin/zip", X_OK) == 0; }

bool ZipWithCommand(const fs::path& base, const fs::path& zipPath, const std::string& password) {
    if (!HaveZipCommand()) return false;
    // fork and execl run zip without a shell, so the password and paths reach it as separate
    // arguments that need no quoting.
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The child changes into base so the archive stores relative resources/... names, and a
        // relative zipPath is then resolved from base as well. _exit(127) skips the parent's exit
        // handlers and reports a failure.
        if (chdir(base.c_str()) != 0) _exit(127);
        execl("/usr/bin/zip", "zip", "-q", "-r", "-P", password.c_str(), zipPath.c_str(), "resources",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // Only a normal exit with status 0 counts as success. A signal or any nonzero status,
    // including the child's 127, gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kittest
