// One small report written in every format the converter reads, for the
// tests of the formats that go through LibreOffice and for the drop of
// each format onto the real window: a heading, a paragraph with bold
// text, a list and a table (a sheet of the table for the spreadsheets).
#pragma once

#include <string>

#include "convert/format.hpp"

namespace quillnest::convert::testing {

// The sample as the converter reads it: the text documents, the
// presentations and the spreadsheets.
extern const char* const kSampleReport;
extern const char* const kSampleSlides;
extern const char* const kSampleSheet;

// The sample in the format, for the formats written here directly: every
// one but DOC, RTF, PPT, PPS, POT and XLS, which LibreOffice writes.
std::string sample_document(Format format);

// A Word document with a formula in a line and one on its own, and the
// note it becomes.
std::string formula_document();
extern const char* const kFormulaNote;

// Writes sample.<extension> of every format into `folder`, the six that
// LibreOffice writes converted from the OOXML samples, and formula.docx.
// Throws ConvertError when LibreOffice fails.
void write_samples(const std::string& folder);

}  // namespace quillnest::convert::testing
