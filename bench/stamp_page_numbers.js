// The page-number stamping done with MuPDF's own scripting, as the peer of
// `pz_bench page-numbers`: "N/T" in the CJK font at 11 points, centred 20 points above the
// bottom edge of every page, over the page's content (enclosed in q ... Q first).
//
//   mutool run bench/stamp_page_numbers.js <in.pdf> <out.pdf>
var input = scriptArgs[0];
var output = scriptArgs[1];
var doc = new PDFDocument(input);
var font = new Font("zh-Hans");
var fontRef = doc.addCJKFont(font, "zh-Hans", 0, true);
// Like ours, the printable ASCII glyphs (CIDs 1 ... 95 of Adobe-GB1) advance by their own widths.
var widths = [];
for (var u = 0x20; u <= 0x7E; ++u)
    widths.push(Math.round(font.advanceGlyph(font.encodeCharacter(u), 0) * 1000));
fontRef.get("DescendantFonts").get(0).put("W", [1, widths]);
var count = doc.countPages();

function hex4(code) {
    var text = code.toString(16);
    while (text.length < 4)
        text = "0" + text;
    return text;
}

for (var i = 0; i < count; ++i) {
    var bounds = doc.loadPage(i).bound();
    var pageObject = doc.findPage(i);
    var text = (i + 1) + "/" + count;
    var width = 0;
    var codes = "";
    for (var c = 0; c < text.length; ++c) {
        var unit = text.charCodeAt(c);
        width += font.advanceGlyph(font.encodeCharacter(unit), 0) * 11;
        codes += hex4(unit);
    }
    var x = Math.floor((bounds[2] - bounds[0] - width) * 0.5);
    var y = 13.2 + 20;

    var resources = pageObject.get("Resources");
    if (!resources || !resources.isDictionary()) {
        resources = doc.newDictionary();
        pageObject.put("Resources", resources);
    }
    var fonts = resources.get("Font");
    if (!fonts || !fonts.isDictionary()) {
        fonts = doc.newDictionary();
        resources.put("Font", fonts);
    }
    fonts.put("china-ss", fontRef);

    var contents = pageObject.get("Contents");
    var streams = doc.newArray();
    streams.push(doc.addStream("q\n", {}));
    if (contents && contents.isArray()) {
        for (var k = 0; k < contents.length; ++k)
            streams.push(contents.get(k));
    } else if (contents && contents.isStream()) {
        streams.push(contents);
    }
    streams.push(doc.addStream("\nQ\n", {}));
    streams.push(doc.addStream("q BT 1 0 0 1 " + x + " " + y + " Tm /china-ss 11 Tf <" + codes + "> Tj ET Q\n", {}));
    pageObject.put("Contents", streams);
}
doc.save(output, "");
