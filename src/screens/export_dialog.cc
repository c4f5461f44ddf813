/*
 * Turns the braille document into other formats, for a file the user names or for the embosser.
 * export_dialog takes the work file, with unsaved changes, through export_image and writes the
 * result with replace_whole. printer_copy_file takes the saved file instead and writes BRF text to
 * a new temporary file. Both parse the BASE image first, and a parse error is reported with its
 * page and line before any output file is written.
 */
#include "screens/export_dialog.hh"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/key.hh"
#include "context/editor.hh"
#include "document/page_view.hh"
#include "platform/sjis_text.hh"
#include "platform/whole_file.hh"
#include "translate/reading_text.hh"

namespace hapto {
namespace {

// The document's name without its folder and extension, as UTF-8: the PEF and HTML title.
std::string title_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = leaf.rfind('.');
  // "dir/my.text.bse" gives "my.text". A dot at the very start is part of the name, so ".notes"
  // stays whole.
  if (dot != std::string::npos && dot > 0) leaf.resize(dot);
  return name_to_utf8(leaf);
}

// On false, kind is left unset; the dialog returns before using it.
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
    case 'H':
    case 'h':
      kind = ExportKind::kHtml;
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
      // The identifier comes from the document's content written back as BASE, so the title and
      // file name play no part in it.
      info.identifier = pef_identifier(write_base(doc));
      return write_pef(doc, info, out);
    }
    case ExportKind::kKana:
      out = sjis_to_utf8(reading_text(dict, pages_of(doc), cleanup));
      break;
    case ExportKind::kHtml: {
      // The reading lines are Shift-JIS; each is converted in place because the page view is given
      // UTF-8.
      auto kana = reading_lines(dict, pages_of(doc), cleanup);
      for (auto& page : kana) {
        for (auto& line : page) line = sjis_to_utf8(line);
      }
      out = write_page_view(doc, kana, PageViewInfo{title, "ja"});
      break;
    }
  }
  return std::nullopt;
}

void export_dialog(Editor& ed) {
  ed.show_message(msg::kExportFormatQuestion);
  ExportKind kind;
  if (!kind_of_key(ed.read_loop_key().character(), kind)) return;
  ed.show_message(msg::kExportNamePrompt);
  std::string name;
  ed.read_text_line(name);
  if (name.empty()) return;
  if (::access(name.c_str(), F_OK) == 0) {
    ed.show_message(msg::kOverwriteQuestion);
    if (ed.read_loop_key().character() != keys::kEnter) return;
  }
  // The work file is the document as it stands, changes not yet saved included.
  FileStream& work = ed.doc.work;
  work.flush();
  // The position is put back after the read because the edit screen takes its place from the file
  // position.
  const int64_t keep = work.tell();
  std::string image;
  image.resize(static_cast<size_t>(work.length()));
  work.seek(0);
  // Cuts the image to the bytes really read, so a short read leaves no zero bytes at its end.
  image.resize(work.read(image.data(), image.size()));
  work.seek(keep);
  std::string out;
  if (auto bad =
          export_image(image, kind, ed.dict, ed.reading.cleanup, title_of(ed.base_name), out)) {
    // Only PEF limits the line width; F widens the format, V lists the pages to shorten.
    BrailleText doc;
    // The image is parsed again because export_image keeps its parsed document to itself. The
    // width message needs all three: PEF was chosen, the image parses, and the width check reports
    // a line.
    const bool wide = kind == ExportKind::kPef && !parse_base(image, doc) && check_line_width(doc);
    ed.show_message_format(wide ? msg::kExportTooWide : msg::kExportRefused,
                           {bad->page, bad->line});
    return;
  }
  if (replace_whole(name, out) != 0) {
    ed.show_message(msg::kExportFailed);
    return;
  }
  ed.show_message_format(msg::kExported, {FmtArg::native(name)});
}

// Returns the path of a file that the caller must remove, or an empty string after a notice when
// it fails.
std::string printer_copy_file(Editor& ed) {
  // C works on the saved file; the embosser gets its pages, not the BASE header.
  std::string image;
  if (read_whole(ed.base_name, image) != 0) {
    ed.show_message(msg::kPrintFailed);
    return {};
  }
  BrailleText doc;
  if (auto bad = parse_base(image, doc)) {
    ed.show_message_format(msg::kPrintRefused, {bad->page, bad->line});
    return {};
  }
  const std::string brf = write_line_text(doc, LineText::kBrf);
  const char* tmp = std::getenv("TMPDIR");
  // A TMPDIR that is unset, empty or relative is passed over for /tmp. mkstemp then replaces the
  // X's inside path itself, so path names the file created.
  std::string path =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/hapto-print-XXXXXX";
  // Only this temporary file is written: a kill before the caller removes it leaves it in
  // the temporary folder, and the document as it was.
  const int fd = ::mkstemp(path.data());
  bool ok = fd >= 0;
  // A write may take only part: if 4096 of 10000 bytes go out, the next starts at 4096. An
  // interrupted write is tried again; other errors, or a write of 0 bytes, end the loop as a
  // failure.
  for (size_t done = 0; ok && done < brf.size();) {
    const ssize_t n = ::write(fd, brf.data() + done, brf.size() - done);
    ok = n > 0 || (n < 0 && errno == EINTR);
    if (n > 0) done += static_cast<size_t>(n);
  }
  // Closing happens after a failed write too, and an error here counts, as some write errors show
  // up only at close.
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    if (fd >= 0) ::unlink(path.c_str());
    ed.show_message(msg::kPrintFailed);
    return {};
  }
  return path;
}

}  // namespace hapto
