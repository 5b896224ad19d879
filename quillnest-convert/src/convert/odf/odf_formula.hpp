// The formula of an OpenDocument formula object: from the StarMath source
// it keeps as an annotation, else from its MathML. The object is a part of
// its own in a package ("Object 1/content.xml"), or written inside the
// element in a flat file.
#pragma once

#include <optional>
#include <string>

namespace quillnest::convert {

class XmlStream;
class ZipArchive;

// At the Start of a draw:object: its formula's TeX, read to the element's
// End; none for an object that holds no formula (a chart, a broken part).
std::optional<std::string> read_formula_object(XmlStream& x, ZipArchive& zip);

}  // namespace quillnest::convert
