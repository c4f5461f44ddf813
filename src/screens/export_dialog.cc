#include "screens/export_dialog.hh"

#include <unistd.h>

#include "common/key.hh"
#include "context/editor.hh"
#include "platform/sjis_text.hh"
#include "platform/whole_file.hh"
#include "translate/reading_text.hh"

namespace hapto {
namespace {

// The document's name without its folder and extension: the PEF title.
std::string title_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = leaf.rfind('.');
  if (dot != std::string::npos && dot > 0) leaf.resize(dot);
  return leaf;
}

bool kind_of_key(int key, ExportKind& kind) {
  switch (key) {
    case 'B':
    case 'b':
      kind = ExportKind::kBrf;
      return true;
    case 'U':
    case 'u':
      kind = ExportKind::kUnicode;
      return true;
    case 'P':
    case 'p':
      kind = ExportKind::kPef;
      return true;
    case 'K':
    case 'k':
      kind = ExportKind::kKana;
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<FormatError> export_image(std::string_view base_image, ExportKind kind,
                                        const Dictionaries& dict, bool cleanup,
                                        const std::string& title, std::string& out) {
  BrailleText doc;
  if (auto bad = parse_base(base_image, doc)) return bad;
  switch (kind) {
    case ExportKind::kBrf:
      out = write_line_text(doc, LineText::kBrf);
      break;
    case ExportKind::kUnicode:
      out = write_line_text(doc, LineText::kUnicode);
      break;
    case ExportKind::kPef: {
      PefInfo info;
      info.title = title;
      info.identifier = pef_identifier(write_base(doc));
      out = write_pef(doc, info);
      break;
    }
    case ExportKind::kKana:
      out = sjis_to_utf8(reading_text(dict, pages_of(doc), cleanup));
      break;
  }
  return std::nullopt;
}

void export_dialog(Editor& ed) {
  ed.show_message(msg::kExportFormatQuestion);
  ExportKind kind;
  if (!kind_of_key(ed.keyboard_reader(), kind)) return;
  ed.show_message(msg::kExportNamePrompt);
  std::string name;
  ed.read_text_line(name);
  if (name.empty()) return;
  if (::access(name.c_str(), F_OK) == 0) {
    ed.show_message(msg::kOverwriteQuestion);
    if (ed.keyboard_reader() != keys::kEnter) return;
  }
  // The work file is the document as it stands, changes not yet saved included.
  FileStream& work = ed.doc.work;
  work.flush();
  const int64_t keep = work.tell();
  std::string image;
  image.resize(static_cast<size_t>(work.length()));
  work.seek(0);
  image.resize(work.read(image.data(), image.size()));
  work.seek(keep);
  std::string out;
  if (auto bad =
          export_image(image, kind, ed.dict, ed.reading.cleanup, title_of(ed.base_name), out)) {
    ed.show_message_format(msg::kExportRefused, {bad->page, bad->line});
    return;
  }
  if (replace_whole(name, out) != 0) {
    ed.show_message(msg::kExportFailed);
    return;
  }
  ed.show_message_format(msg::kExported, {FmtArg::native(name)});
}

}  // namespace hapto
