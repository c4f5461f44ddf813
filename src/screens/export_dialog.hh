#pragma once
#include <string>
#include <string_view>

#include "document/braille_formats.hh"
#include "translate/dictionary.hh"

namespace hapto {

struct Editor;

// The exchange formats the output screen writes the current document in.
enum class ExportKind { kBrf, kUnicode, kPef, kKana, kHtml };

// The file image of a BASE document image in the given format: the BRF or Unicode braille
// lines, a PEF document titled after the document, its kana reading (UTF-8, the editor's
// clean-up setting) or the HTML page view. A document that cannot be read, or a line too wide
// for PEF, comes back as the error.
std::optional<FormatError> export_image(std::string_view base_image, ExportKind kind,
                                        const Dictionaries& dict, bool cleanup,
                                        const std::string& title, std::string& out);

// Output screen E: asks for the format and the file name and writes the current document
// (the work file, with the changes not yet saved) there.
void export_dialog(Editor& ed);

// Output screen C to a printer name: the saved document as BRF (its pages ended by form
// feeds) in a new temporary file, for the spooler; the caller removes it after the copy.
// Empty, after a message, when the saved file cannot be read or the file not written.
std::string printer_copy_file(Editor& ed);

}  // namespace hapto
