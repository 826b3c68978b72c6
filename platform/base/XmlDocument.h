#pragma once
// The owner of a parsed libxml2 document, the one way every tree the client reads (property lists, styled text,
// pages, feed styles, stanzas) is freed. Null when the parser gave nothing. The library that parses links
// libxml2 itself; this header only names its document type.

#include <libxml/tree.h>

#include <memory>

namespace base {

struct XmlDocumentFree {
    void operator()(xmlDoc* document) const noexcept { xmlFreeDoc(document); }
};

using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

} // namespace base
