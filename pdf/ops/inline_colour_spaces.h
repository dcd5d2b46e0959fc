#pragma once
// The colour spaces inline images name, through MuPDF's content cleaning. MuPDF 1.21 gives a
// cleaned content new resources that hold what it draws by name, all but the colour spaces its
// inline images name (`BI /CS /CS1 ...`): those images no longer draw. Throws mu::Error; calling
// thread only.

#include <vector>

#include "pdf/mu/handles.h"

class InlineColourSpaces {
public:
    // Notes the colour spaces of every page and of every stream with resources of its own (forms,
    // appearances, patterns, soft masks), before the content is cleaned.
    explicit InlineColourSpaces(pdf_document* document);

    // Once the content is cleaned: adds to the resources each of them has now the colour spaces
    // its inline images name that it had before and lost.
    void Restore();

private:
    struct Noted {
        mu::Object owner;   // a page or a stream: what holds /Resources
        bool page;          // its content is its /Contents, else the stream itself
        mu::Object spaces;  // its /ColorSpace dictionary before
    };

    pdf_document* document;
    std::vector<Noted> noted;
};
