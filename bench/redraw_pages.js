// mutool run redraw_pages.js rotate <in.pdf> <out.pdf> <quarter turns>
// mutool run redraw_pages.js crop <in.pdf> <out.pdf> <x0> <y0> <x1> <y1>
//
// The same redraw as pz_bench rotate / crop, written as a mutool script: every page run through
// a PDF document writer with the same options, the turn or the cut as the page's matrix.
var mode = scriptArgs[0];
var doc = new Document(scriptArgs[1]);
var writer = new DocumentWriter(scriptArgs[2], "pdf", "compress,garbage=4");

function quarterTurn(b, q) {
	var w = b[2] - b[0], h = b[3] - b[1], cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
	var turns = [[1, 0, 0, 1], [0, 1, -1, 0], [-1, 0, 0, -1], [0, -1, 1, 0]][q];
	var m = Concat(Translate(-cx, -cy), [turns[0], turns[1], turns[2], turns[3], 0, 0]);
	m = Concat(m, Translate(cx, cy));
	if (q % 2 == 1)
		m = Concat(m, Translate((h - w) / 2, (w - h) / 2));
	return m;
}

function transformRect(r, m) {
	var xs = [], ys = [];
	[[r[0], r[1]], [r[2], r[1]], [r[0], r[3]], [r[2], r[3]]].forEach(function (p) {
		xs.push(p[0] * m[0] + p[1] * m[2] + m[4]);
		ys.push(p[0] * m[1] + p[1] * m[3] + m[5]);
	});
	return [Math.min.apply(null, xs), Math.min.apply(null, ys), Math.max.apply(null, xs), Math.max.apply(null, ys)];
}

var count = doc.countPages();
for (var i = 0; i < count; ++i) {
	var page = doc.loadPage(i);
	var b = page.bound();
	var box, matrix;
	if (mode == "rotate") {
		matrix = quarterTurn(b, ((Number(scriptArgs[3]) % 4) + 4) % 4);
		box = transformRect(b, matrix);
	} else {
		box = [Math.max(Number(scriptArgs[3]), b[0]), Math.max(Number(scriptArgs[4]), b[1]),
		       Math.min(Number(scriptArgs[5]), b[2]), Math.min(Number(scriptArgs[6]), b[3])];
		matrix = Translate(box[0], -box[1]);
	}
	var device = writer.beginPage(box);
	page.run(device, matrix);
	writer.endPage();
}
writer.close();
