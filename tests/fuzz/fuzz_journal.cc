// The undo history driven by the input: edits, undos, redos, crashes and resumes under a small
// bound that compacts often. Every undo and redo must bring back exactly a state the document
// had, in order, and the history must never be found not to fit a document nothing else
// touched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/journal.hh"
#include "fuzz_support.hh"

namespace {

using namespace hapto;

std::string read_all(FileStream& f) {
  f.flush();
  const int64_t back = f.tell();
  f.seek(0);
  std::string s(static_cast<size_t>(f.length()), '\0');
  f.read(s.data(), s.size());
  f.seek(back);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string work_path = fuzz::scratch_path("HAPTO.tnj");
  const std::string journal_path = fuzz::scratch_path("HAPTO.jnl");
  const std::string aside_path = fuzz::scratch_path("HAPTO.jnl.bad");
  fuzz::write_file(work_path, std::string(504, ' ') + "00013218\r\nAB\r\nCD\r\nEF\r\n");
  fuzz::write_file(fuzz::scratch_path("HAPTO.tmp"), "");
  Document doc;
  if (!doc.work.open(work_path, "r+b") ||
      !doc.scratch.open(fuzz::scratch_path("HAPTO.tmp"), "r+b")) {
    __builtin_trap();
  }
  const int64_t bound = 512 + 64 * static_cast<int64_t>(in.byte());
  Journal journal;
  if (!journal.start(journal_path, aside_path, bound)) __builtin_trap();
  const DocRules rules{};

  // The states the document went through, and where the history stands among them. Steps the
  // bound dropped can no longer be taken back, so an undo may stop early, never go wrong.
  std::vector<std::string> states{read_all(doc.work)};
  size_t at = 0;
  for (int steps = 0; steps < 200 && !in.rest().empty(); ++steps) {
    const uint8_t op = in.byte() % 6;
    if (op <= 2) {
      const int64_t len = doc.work.length();
      const int64_t pos = kBodyStart + in.byte() % (len - kBodyStart + 1);
      const int64_t n = std::min<int64_t>(in.byte() % 8, len - pos);
      const std::string text(in.byte() % 6, static_cast<char>('A' + in.byte() % 26));
      journal.begin(StepKind::kDelete, pos);
      journal.edit(doc.work, pos, n, [&] {
        cut_tail(doc, rules, static_cast<int32_t>(pos + n));
        set_length(doc.work, pos);
        doc.work.write(text);
        doc.work.flush();
        rejoin_tail(doc, rules, -1);
      });
      const bool kept = journal.commit(doc.work, pos);
      const std::string now = read_all(doc.work);
      if (kept != (now != states[at])) __builtin_trap();
      if (kept) {
        states.resize(at + 1);
        states.push_back(now);
        ++at;
      }
    } else if (op <= 4) {
      const bool undo = op == 3;
      const Replayed r = undo ? journal.undo(doc) : journal.redo(doc);
      if (r.result == Replayed::Result::kMismatch || r.result == Replayed::Result::kFailed) {
        __builtin_trap();
      }
      if (r.result == Replayed::Result::kDone) {
        if (undo ? at == 0 : at + 1 >= states.size()) __builtin_trap();
        at = undo ? at - 1 : at + 1;
      }
      if (read_all(doc.work) != states[at]) __builtin_trap();
    } else {
      // A crash: the journal as it stands on disk is taken up again.
      journal.close(false);
      const Resumed r = journal.resume(journal_path, aside_path, doc.work, bound);
      if (r == Resumed::kSetAside || r == Resumed::kFailed) __builtin_trap();
    }
    if (doc.scratch.length() != 0) __builtin_trap();
    if (journal.size() > bound + 4096) __builtin_trap();
  }
  journal.close(true);
  doc.work.close();
  doc.scratch.close();
  return 0;
}
