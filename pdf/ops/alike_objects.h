#pragma once
// Merging the objects of a document that read alike, in one pass. MuPDF 1.21 does it while it
// writes (garbage collection level 3 and up) by comparing every object with every one before it,
// which took most of the time of compressing a book of thousands of pages. Throws mu::Error.

#include "pdf/mu/handles.h"

// Every object that reads exactly as an earlier one (the same dictionary, array or value; for a
// stream, the same dictionary and the same stored bytes) is replaced, wherever the document
// refers to it, by the earlier one, and deleted. Page objects are never merged: each stays a page
// of its own. References inside the merged objects are compared by number, as MuPDF compares
// them. Returns how many objects were merged.
int MergeAlikeObjects(pdf_document* document);
