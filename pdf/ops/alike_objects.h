#pragma once
// Merging the objects of a document that read alike, in one pass. MuPDF 1.21 does it while it
// writes (garbage collection level 3 and up) by comparing every object with every one before it,
// which took most of the time of compressing a book of thousands of pages. Throws mu::Error.

#include "pdf/mu/handles.h"

// Every object that reads exactly as an earlier one (the same dictionary, array or value; for a
// stream, the same dictionary and the same stored bytes) is replaced, wherever the document
// refers to it, by the earlier one, and deleted. Objects that a reference identifies are never
// merged, however alike: pages and the nodes of the page tree, the annotations a page lists,
// the fields of the form, outline items, the structure tree's elements, optional-content groups
// (those the document lists, those an /OC names) and membership dictionaries, article threads
// and beads, signature values; besides where they are reached from, their /Type tells them.
// References inside the merged objects are compared by number, as MuPDF compares them. Returns
// how many objects were merged.
int MergeAlikeObjects(pdf_document* document);
