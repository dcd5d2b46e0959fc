#pragma once
// Content streams and resource dictionaries of a page, on MuPDF objects. Calling thread only;
// MuPDF's errors come through as mu::Error.

#include <initializer_list>
#include <map>
#include <set>
#include <string>

#include "pdf/mu/handles.h"

// Adds `buffer` unchanged as a new content stream of `page` (the page dictionary): last in
// /Contents with `overlay`, else first. A /Contents array that is an object of its own (other
// pages may list it) is replaced by the page's own copy first; streams are never changed, so
// what is added shows on this page only. Returns the new stream (borrowed from the page).
pdf_obj* AddContentStream(pdf_document* document, pdf_obj* page, const mu::Buffer& buffer,
                          bool overlay);
// AddContentStream for a text.
pdf_obj* AddContentString(pdf_page* page, const std::string& text, bool overlay);

// q/Q balance of a content (a stream or an array of streams): `prepend` = Q operators that
// close nothing, `append` = q operators left open, `loose` = an operator other than q and Q
// stands outside every q ... Q pair (the content may leave state set behind it). Strings and
// inline-image data are skipped; tokens MuPDF cannot read are passed over.
struct QBalance {
    int prepend = 0;
    int append = 0;
    bool loose = false;
    // Balanced and leaving nothing set: what follows starts from the state it started from.
    bool Closed() const { return prepend == 0 && append == 0 && !loose; }
};
// Read within the page content budget (mu::PageContentWithin): throws mu::Error past it.
QBalance CountQBalance(pdf_document* document, pdf_obj* contents);
// The same for a content in a buffer, or read from a stream up to its end.
QBalance CountQBalance(const mu::Buffer& content);
QBalance CountQBalance(const mu::Stream& stream);

// The names an inline image of the content (a stream or an array of streams) gives its colour
// space by (/CS or /ColorSpace, the base of an /Indexed one included): names of the resources'
// /ColorSpace dictionary, or of a device colour space. Inline-image data is skipped; tokens
// MuPDF cannot read are passed over.
std::set<std::string> InlineImageColourSpaces(pdf_document* document, pdf_obj* contents);

// Puts `value` at the path `keys` below `dict`, making empty dictionaries for missing
// intermediate keys; replaces an existing entry.
void PutDictPath(pdf_document* document, pdf_obj* dict, pdf_obj* value,
                 std::initializer_list<pdf_obj*> keys);

// The page dictionary's own /Resources, made when missing: a copy of the inherited dictionary
// (direct sub-dictionaries copied too, so nothing is shared with the ancestor), so that what
// the page inherits stays reachable, or a new empty dictionary. Returns it (borrowed).
pdf_obj* WritablePageResources(pdf_obj* page);
// The dictionary under `key` of `resources`, made and stored when missing (borrowed).
pdf_obj* WritableSubDict(pdf_obj* resources, pdf_obj* key);

// /Resources /Properties of the page dictionary (own, not inherited): name -> object number.
std::map<std::string, int> GetResourceProperties(pdf_obj* page);
// Lists object `num` under `name` in the page's own /Resources /Properties. Throws
// std::invalid_argument("bad xref.") when no reference can be made.
void SetResourceProperty(pdf_obj* page, const std::string& name, int num);
