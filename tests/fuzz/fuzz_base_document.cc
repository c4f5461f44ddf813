// A BASE file as it comes from disk: the header check, the byte check and the walks over the
// body (positions, previous lines, pages, the page count) under any page format.
#include <cstddef>
#include <cstdint>
#include <string>

#include "document/base_header.hh"
#include "document/document.hh"
#include "fuzz_support.hh"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hapto;
  fuzz::Input in(data, size);
  DocRules rules;
  rules.line_width = static_cast<int16_t>(in.byte() % 80);
  rules.lines_per_page = static_cast<int16_t>(in.byte() % 40);
  const int32_t target = static_cast<int32_t>(in.byte()) * 37 - 1;
  const std::string work_path = fuzz::scratch_path("HAPTO.tnj");
  fuzz::write_file(work_path, in.rest());

  Document doc;
  if (!doc.work.open(work_path, "r+b")) return 0;
  if (!doc.scratch.open(fuzz::scratch_path("HAPTO.tmp"), "w+b")) return 0;
  PageFormat format;
  if (check_or_create_header(doc.work, format) == HeaderCheck::kInvalid) return 0;
  if (format.line_width < 0 || format.lines_per_page < 0) __builtin_trap();
  first_foreign_byte(doc.work);
  locate_position(doc, rules, target);
  locate_position(doc, rules, -1);
  const int32_t end = static_cast<int32_t>(doc.work.tell());
  for (int32_t q = end, steps = 0; steps < 64; ++steps) {
    if (previous_line(doc, q) == 1) break;
    const int32_t before = static_cast<int32_t>(doc.work.tell());
    if (before > q) __builtin_trap();  // never forward
    if (before == q) break;            // q was no line start: the walk stays
    q = before;
  }
  locate_position(doc, rules, kBodyStart);
  for (int i = 0; i < 8; ++i) next_page(doc, rules);
  for (int i = 0; i < 8; ++i) page_back(doc, rules);
  update_page_count(doc, rules);
  set_format(doc.work, format, in.rest().substr(0, 4));
  return 0;
}
