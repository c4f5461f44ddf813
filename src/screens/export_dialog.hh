#pragma once
#include <string>
#include <string_view>

#include "document/braille_formats.hh"
#include "translate/dictionary.hh"

namespace hapto {

struct Editor;

// The exchange formats the output screen writes the current document in.
enum class ExportKind { kBrf, kUnicode, kPef, kKana };

// The file image of a BASE document image in the given format: the BRF or Unicode braille
// lines, a PEF document titled after the document, or its kana reading (UTF-8, the editor's
// clean-up setting). A document that cannot be read comes back as the error.
std::optional<FormatError> export_image(std::string_view base_image, ExportKind kind,
                                        const Dictionaries& dict, bool cleanup,
                                        const std::string& title, std::string& out);

// Output screen E: asks for the format and the file name and writes the current document
// (the work file, with the changes not yet saved) there.
void export_dialog(Editor& ed);

}  // namespace hapto
