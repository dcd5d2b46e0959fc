// mutool run set_crop_box.js <in.pdf> <out.pdf> <x0> <y0> <x1> <y1>
//
// The unlike peer of crop: every page keeps its content and gets a /CropBox of the rectangle
// (top-left origin, as pz_bench crop takes it), clipped to the page; nothing is redrawn.
var doc = new PDFDocument(scriptArgs[0]);
var x0 = Number(scriptArgs[2]), y0 = Number(scriptArgs[3]), x1 = Number(scriptArgs[4]), y1 = Number(scriptArgs[5]);
var count = doc.countPages();
for (var i = 0; i < count; ++i) {
	var page = doc.findPage(i);
	var box = page.get("MediaBox");
	var bx0 = box.get(0).valueOf(), by0 = box.get(1).valueOf(), bx1 = box.get(2).valueOf(), by1 = box.get(3).valueOf();
	// From the top-left corner of the page to PDF space.
	var left = Math.max(bx0 + x0, bx0), right = Math.min(bx0 + x1, bx1);
	var top = Math.min(by1 - y0, by1), bottom = Math.max(by1 - y1, by0);
	page.put("CropBox", [left, bottom, right, top]);
}
doc.save(scriptArgs[1], "compress,garbage=4");
