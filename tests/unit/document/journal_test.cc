#include "document/journal.hh"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "common/crc32.hh"
#include "document/numbering.hh"
#include "support/doc_fixture.hh"

namespace hapto::test {
namespace {

class JournalTest : public DocFixture {
 protected:
  void SetUp() override {
    DocFixture::SetUp();
    load(numbered_lines(40));
    ASSERT_TRUE(journal.start(jpath(), tmp.path("HAPTO.jnl.bad"), 64 << 20));
  }
  void TearDown() override {
    journal.close(false);
    DocFixture::TearDown();
  }
  std::string jpath() { return tmp.path("HAPTO.jnl"); }

  // Replaces n bytes at pos by text, as one step, the way the editor's operations do it: the
  // rest of the document goes through the scratch file.
  void replace(int64_t pos, int64_t n, const std::string& text, StepKind kind = StepKind::kDelete) {
    journal.begin(kind, pos);
    journal.edit(doc.work, pos, n, [&] { splice(pos, n, text); });
    journal.commit(doc.work, pos + static_cast<int64_t>(text.size()));
  }
  void splice(int64_t pos, int64_t n, const std::string& text) {
    cut_tail(doc, rules, static_cast<int32_t>(pos + n));
    set_length(doc.work, pos);
    doc.work.write(text);
    doc.work.flush();
    rejoin_tail(doc, rules, -1);
  }

  Journal journal;
};

TEST_F(JournalTest, UndoAndRedoWalkBackAndForthThroughTheStates) {
  std::vector<std::string> states{work_bytes()};
  replace(kBodyStart, 0, "ABC", StepKind::kBlank);
  states.push_back(work_bytes());
  replace(kBodyStart + 10, 5, "", StepKind::kLineDelete);
  states.push_back(work_bytes());
  replace(508, 4, "2816", StepKind::kFormat);  // the header's format digits
  states.push_back(work_bytes());
  replace(kBodyStart + 20, 2, "XYZW", StepKind::kLineEditor);
  states.push_back(work_bytes());

  for (int i = 3; i >= 0; --i) {
    Replayed r = journal.undo(doc);
    ASSERT_EQ(r.result, Replayed::Result::kDone) << i;
    EXPECT_EQ(work_bytes(), states[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(r.header_changed, i == 2) << i;
  }
  EXPECT_EQ(journal.undo(doc).result, Replayed::Result::kNothing);
  for (int i = 1; i <= 4; ++i) {
    Replayed r = journal.redo(doc);
    ASSERT_EQ(r.result, Replayed::Result::kDone) << i;
    EXPECT_EQ(work_bytes(), states[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(journal.redo(doc).result, Replayed::Result::kNothing);
  EXPECT_EQ(scratch_length(), 0);
}

TEST_F(JournalTest, TheStepNamesItsKindAndTheCursorGoesToTheChange) {
  replace(kBodyStart + 8, 1, "Q", StepKind::kLineEditor);
  Replayed u = journal.undo(doc);
  EXPECT_EQ(u.kind, StepKind::kLineEditor);
  EXPECT_EQ(u.cursor, kBodyStart + 8);  // where it was before the change
  Replayed r = journal.redo(doc);
  EXPECT_EQ(r.kind, StepKind::kLineEditor);
  EXPECT_EQ(r.cursor, kBodyStart + 9);  // where it was after
}

TEST_F(JournalTest, ANewChangeAfterUndoDropsTheRedoSteps) {
  replace(kBodyStart, 0, "A");
  replace(kBodyStart, 0, "B");
  journal.undo(doc);
  ASSERT_TRUE(journal.can_redo());
  replace(kBodyStart, 0, "C");
  EXPECT_FALSE(journal.can_redo());
  const std::string with_c = work_bytes();
  journal.undo(doc);
  EXPECT_EQ(body().substr(0, 3), "AL1");
  journal.redo(doc);
  EXPECT_EQ(work_bytes(), with_c);
}

TEST_F(JournalTest, AStepThatChangedNothingIsNotKept) {
  const int64_t before = journal.size();
  journal.begin(StepKind::kLineEditor, kBodyStart);
  // A line taken up and written back unchanged.
  journal.edit(doc.work, kBodyStart, 4, [&] { splice(kBodyStart, 4, "L1\r\n"); });
  EXPECT_FALSE(journal.commit(doc.work, kBodyStart));
  EXPECT_FALSE(journal.can_undo());
  EXPECT_EQ(journal.size(), before);
}

TEST_F(JournalTest, OnlyWhatDiffersIsKept) {
  // A whole-document rewrite that changes one byte in the middle keeps a few bytes.
  const std::string old_body = body();
  std::string new_body = old_body;
  new_body[100] = 'Z';
  const int64_t before = journal.size();
  replace(kBodyStart, static_cast<int64_t>(old_body.size()), new_body, StepKind::kNumbering);
  EXPECT_LT(journal.size() - before, 400);
  journal.undo(doc);
  EXPECT_EQ(body(), old_body);
}

TEST_F(JournalTest, SeveralEditsOfOneStepAreTakenBackTogether) {
  const std::string before = work_bytes();
  journal.begin(StepKind::kLineEditor, kBodyStart + 40);
  journal.edit(doc.work, kBodyStart + 40, 4, [&] { splice(kBodyStart + 40, 4, "line one\r\n"); });
  journal.edit(doc.work, kBodyStart, 8, [&] { splice(kBodyStart, 8, "x"); });
  journal.edit(doc.work, kBodyStart, 0, [&] { splice(kBodyStart, 0, "\f"); });
  ASSERT_TRUE(journal.commit(doc.work, kBodyStart));
  const std::string after = work_bytes();
  ASSERT_EQ(journal.undo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(work_bytes(), before);
  ASSERT_EQ(journal.redo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(work_bytes(), after);
}

TEST_F(JournalTest, AnUndoOnADocumentChangedBehindItsBackIsRefusedAndSetAside) {
  replace(kBodyStart, 2, "QQ");
  splice(kBodyStart, 1, "R");  // not recorded
  const std::string changed = work_bytes();
  Replayed r = journal.undo(doc);
  EXPECT_EQ(r.result, Replayed::Result::kMismatch);
  EXPECT_EQ(work_bytes(), changed);
  EXPECT_FALSE(journal.can_undo());
  EXPECT_FALSE(read_file(tmp.path("HAPTO.jnl.bad")).empty());
  // A fresh, empty history goes on.
  replace(kBodyStart, 0, "S");
  EXPECT_EQ(journal.undo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(work_bytes(), changed);
}

TEST_F(JournalTest, TheBoundDropsTheOldestStepsFirst) {
  journal.close(true);
  ASSERT_TRUE(journal.start(jpath(), tmp.path("HAPTO.jnl.bad"), 4096));
  std::vector<std::string> states{work_bytes()};
  for (int i = 0; i < 200; ++i) {
    replace(kBodyStart + (i * 7) % 200, 3, std::string(1 + i % 5, static_cast<char>('A' + i % 26)));
    states.push_back(work_bytes());
    ASSERT_LE(journal.size(), 4096 + 200) << i;
  }
  // The newest steps are still there, in order; the oldest are gone.
  int undone = 0;
  while (journal.can_undo()) {
    ASSERT_EQ(journal.undo(doc).result, Replayed::Result::kDone);
    ++undone;
    ASSERT_EQ(work_bytes(), states[states.size() - 1 - static_cast<size_t>(undone)]) << undone;
  }
  EXPECT_GT(undone, 5);
  EXPECT_LT(undone, 200);
  for (int i = 0; i < undone; ++i) ASSERT_EQ(journal.redo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(work_bytes(), states.back());
}

// Numbering keeps the checksums of the pages it writes: the step's checksum of the whole work
// file, taken from them, is the one a resume reads from every byte, and undo takes it back.
TEST_F(JournalTest, RecordedNumberingOfALongDocumentFitsAtAResume) {
  load(numbered_lines(40000));  // about 300 KiB: many checksum pieces
  journal.close(false);
  ASSERT_TRUE(journal.start(jpath(), tmp.path("HAPTO.jnl.bad"), 64 << 20));
  replace(kBodyStart, 0, "A");  // a first step: the pieces are known from here on
  const std::string before = work_bytes();
  // From a page in the middle, inside a piece.
  doc.work.seek(kBodyStart);
  for (int i = 0; i < 18 * 700; ++i) doc.work.read_line(doc.cur.line_buffer, kLineBufferSize);
  const int64_t at = doc.work.tell();
  journal.begin(StepKind::kNumbering, at);
  ASSERT_TRUE(number_pages(doc, rules, {1, false, false}, 28, &journal).ran);
  ASSERT_TRUE(journal.commit(doc.work, at));
  const std::string numbered = work_bytes();
  ASSERT_NE(numbered, before);
  journal.close(false);
  // A new run: the work file opened afresh, every byte read for the checksum.
  ASSERT_TRUE(doc.work.close());
  ASSERT_TRUE(doc.work.open(tmp.path("HAPTO.tnj"), "r+b"));

  Journal again;
  ASSERT_EQ(again.resume(jpath(), tmp.path("HAPTO.jnl.bad"), doc.work, 64 << 20), Resumed::kKept);
  ASSERT_EQ(again.undo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(work_bytes(), before);
  ASSERT_EQ(again.redo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(work_bytes(), numbered);
  again.close(false);
}

TEST_F(JournalTest, AResumedJournalKeepsItsHistory) {
  replace(kBodyStart, 0, "A");
  replace(kBodyStart + 5, 2, "");
  journal.undo(doc);
  const std::string now = work_bytes();
  journal.close(false);  // as a crash leaves it

  Journal again;
  ASSERT_EQ(again.resume(jpath(), tmp.path("HAPTO.jnl.bad"), doc.work, 64 << 20), Resumed::kKept);
  EXPECT_TRUE(again.can_undo());
  EXPECT_TRUE(again.can_redo());
  ASSERT_EQ(again.undo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(body(), numbered_lines(40));
  ASSERT_EQ(again.redo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(work_bytes(), now);
  again.close(false);
}

TEST_F(JournalTest, EditsGivenWholeInOrderAreTakenBackAndDoneAgainInOnePass) {
  // Three lines changed at once, of other lengths, as page numbering writes its first lines;
  // then a step of a single edit after it.
  const std::string before = work_bytes();
  std::string after = before;
  const struct {
    int64_t at;  // in the document before the step
    size_t old_len;
    std::string now;
  } lines[] = {{kBodyStart + 1, 1, "XYZ"}, {kBodyStart + 40, 2, ""}, {kBodyStart + 80, 0, "Q"}};
  std::vector<Journal::MadeEdit> edits;
  int64_t shift = 0;
  for (const auto& l : lines) {
    const int64_t at = l.at + shift;
    edits.push_back({at, before.substr(static_cast<size_t>(l.at), l.old_len),
                     static_cast<int64_t>(l.now.size()), crc32(0, l.now.data(), l.now.size())});
    after.replace(static_cast<size_t>(at), l.old_len, l.now);
    shift += static_cast<int64_t>(l.now.size()) - static_cast<int64_t>(l.old_len);
  }
  journal.begin(StepKind::kNumbering, kBodyStart);
  journal.add_edits(edits);
  doc.work.seek(0);
  doc.work.write(after);
  doc.work.set_length(static_cast<int64_t>(after.size()));
  ASSERT_TRUE(journal.commit(doc.work, kBodyStart));
  replace(kBodyStart + 100, 1, "");
  const std::string last = work_bytes();
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(journal.undo(doc).result, Replayed::Result::kDone);
    ASSERT_EQ(journal.undo(doc).result, Replayed::Result::kDone);
    EXPECT_EQ(work_bytes(), before);
    EXPECT_EQ(doc.scratch.length(), 0);
    ASSERT_EQ(journal.redo(doc).result, Replayed::Result::kDone);
    EXPECT_EQ(work_bytes(), after);
    ASSERT_EQ(journal.redo(doc).result, Replayed::Result::kDone);
    EXPECT_EQ(work_bytes(), last);
  }
  // The history fits the whole work file after the passes: a resume keeps it.
  journal.close(false);
  Journal again;
  ASSERT_EQ(again.resume(jpath(), tmp.path("HAPTO.jnl.bad"), doc.work, 64 << 20), Resumed::kKept);
  ASSERT_EQ(again.undo(doc).result, Replayed::Result::kDone);
  ASSERT_EQ(again.undo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(work_bytes(), before);
  again.close(false);
}

TEST_F(JournalTest, AResumedJournalAfterCompactingKeepsItsHistory) {
  journal.close(true);
  ASSERT_TRUE(journal.start(jpath(), tmp.path("HAPTO.jnl.bad"), 2048));
  for (int i = 0; i < 60; ++i) replace(kBodyStart + i, 1, "ab");
  journal.undo(doc);
  const std::string now = work_bytes();
  journal.close(false);
  Journal again;
  ASSERT_EQ(again.resume(jpath(), tmp.path("HAPTO.jnl.bad"), doc.work, 2048), Resumed::kKept);
  ASSERT_EQ(again.redo(doc).result, Replayed::Result::kDone);
  ASSERT_EQ(again.undo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(work_bytes(), now);
  ASSERT_EQ(again.undo(doc).result, Replayed::Result::kDone);
  again.close(false);
}

// Journals that do not belong to the work file as it is: never applied, renamed aside.
TEST_F(JournalTest, AJournalThatDoesNotFitItsWorkFileIsSetAside) {
  replace(kBodyStart, 0, "A");
  const int64_t after_first_step = journal.size();
  replace(kBodyStart + 3, 0, "B");
  journal.close(false);
  const std::string good = read_file(jpath());
  const std::string doc_now = work_bytes();

  struct Case {
    const char* name;
    std::string journal;
    std::string work;
  };
  std::string flipped = good;
  flipped[flipped.size() - 200] ^= 0x40;
  std::string other = doc_now;
  other[0] = 'Z';  // another title in the header
  std::string far_change = doc_now;
  far_change[far_change.size() - 3] = 'Q';  // same length, far from the last step's bytes
  const Case cases[] = {
      {"cut short inside the last step", good.substr(0, good.size() - 10), doc_now},
      {"cut back to an earlier step", good.substr(0, static_cast<size_t>(after_first_step)),
       doc_now},
      {"a change no step recorded, elsewhere", good, far_change},
      {"a damaged byte", flipped, doc_now},
      {"another document", good, other},
      {"not a journal", "hello", doc_now},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_file(jpath(), c.journal));
    std::remove(tmp.path("HAPTO.jnl.bad").c_str());
    doc.work.close();
    ASSERT_TRUE(write_file(tmp.path("HAPTO.tnj"), c.work));
    ASSERT_TRUE(doc.work.open(tmp.path("HAPTO.tnj"), "r+b"));
    Journal j;
    EXPECT_EQ(j.resume(jpath(), tmp.path("HAPTO.jnl.bad"), doc.work, 64 << 20), Resumed::kSetAside)
        << c.name;
    EXPECT_FALSE(j.can_undo()) << c.name;
    EXPECT_EQ(read_file(tmp.path("HAPTO.jnl.bad")), c.journal) << c.name;
    EXPECT_EQ(work_bytes(), c.work) << c.name;
    j.close(false);
  }
}

TEST_F(JournalTest, AStepLeftUnfinishedByACrashIsDroppedOnResume) {
  replace(kBodyStart, 0, "A");
  const std::string after_a = work_bytes();
  journal.begin(StepKind::kLineEditor, kBodyStart);
  journal.open_edit(doc.work, kBodyStart);
  journal.add_old(doc.work, kBodyStart, 4);
  journal.close(false);  // killed in the middle of the stay: the document is as after A
  Journal again;
  ASSERT_EQ(again.resume(jpath(), tmp.path("HAPTO.jnl.bad"), doc.work, 64 << 20), Resumed::kKept);
  ASSERT_EQ(again.undo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(body(), numbered_lines(40));
  again.redo(doc);
  EXPECT_EQ(work_bytes(), after_a);
  again.close(false);
}

TEST_F(JournalTest, AnUnfinishedFirstStepIsSetAsideOnResume) {
  // Killed inside the first step, after its change was made (or finished by the next start):
  // no finished step can show whether the document is as before it.
  journal.begin(StepKind::kDelete, kBodyStart);
  journal.edit(doc.work, kBodyStart, 4, [&] { splice(kBodyStart, 4, ""); });
  journal.close(false);
  Journal again;
  EXPECT_EQ(again.resume(jpath(), tmp.path("HAPTO.jnl.bad"), doc.work, 64 << 20),
            Resumed::kSetAside);
  EXPECT_FALSE(again.can_undo());
  again.close(false);
  // A history that never held a step is simply empty.
  Journal fresh;
  ASSERT_TRUE(fresh.start(jpath(), tmp.path("HAPTO.jnl.bad"), 64 << 20));
  fresh.close(false);
  EXPECT_EQ(again.resume(jpath(), tmp.path("HAPTO.jnl.bad"), doc.work, 64 << 20), Resumed::kEmpty);
  again.close(false);
}

TEST_F(JournalTest, NoBoundKeepsNoHistoryAndNoFile) {
  journal.close(true);
  ASSERT_TRUE(journal.start(jpath(), tmp.path("HAPTO.jnl.bad"), 0));
  replace(kBodyStart, 0, "A");
  EXPECT_FALSE(journal.can_undo());
  EXPECT_EQ(journal.undo(doc).result, Replayed::Result::kNothing);
  EXPECT_TRUE(read_file(jpath()).empty());
}

// A full disk: the journal cannot grow. The history is dropped and says so once; the document
// is whatever the edits made of it, and recording goes on when there is room again.
TEST_F(JournalTest, AJournalThatCannotBeWrittenDropsTheHistoryAndKeepsTheDocument) {
  std::string expected = body();
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 2048;  // the work file stays below it, the journal does not
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool lost = false;
  for (int i = 0; i < 40 && !lost; ++i) {
    replace(kBodyStart, 2, "QQ" + std::to_string(i % 10));
    expected = "QQ" + std::to_string(i % 10) + expected.substr(2);
    lost = journal.take_lost();
  }
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(lost);
  EXPECT_FALSE(journal.take_lost());  // said once
  EXPECT_EQ(body(), expected);
  EXPECT_FALSE(journal.can_undo());
  replace(kBodyStart, 0, "N");
  ASSERT_EQ(journal.undo(doc).result, Replayed::Result::kDone);
  EXPECT_EQ(body(), expected);
}

// Random splices, then every undo back to the start and every redo forward again.
TEST_F(JournalTest, RandomStepsComeBackInOrder) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    journal.close(true);
    doc.work.close();
    doc.scratch.close();
    load(numbered_lines(30));
    ASSERT_TRUE(journal.start(jpath(), tmp.path("HAPTO.jnl.bad"), (seed % 2) ? 64 << 20 : 8192));
    std::vector<std::string> states{work_bytes()};
    for (int i = 0; i < 60; ++i) {
      const int64_t len = doc.work.length() - kBodyStart;
      const int64_t pos = kBodyStart + static_cast<int64_t>(rng() % static_cast<unsigned>(len + 1));
      const int64_t n = std::min<int64_t>(rng() % 6, doc.work.length() - pos);
      std::string text(rng() % 5, 'a' + static_cast<char>(rng() % 26));
      replace(pos, n, text);
      if (work_bytes() != states.back()) states.push_back(work_bytes());
    }
    size_t k = states.size() - 1;
    while (journal.can_undo()) {
      ASSERT_EQ(journal.undo(doc).result, Replayed::Result::kDone) << seed;
      ASSERT_EQ(work_bytes(), states[--k]) << seed;
    }
    if (seed % 2) {
      EXPECT_EQ(k, 0u) << seed;  // nothing was dropped under the large bound
    }
    while (journal.can_redo()) {
      ASSERT_EQ(journal.redo(doc).result, Replayed::Result::kDone) << seed;
      ASSERT_EQ(work_bytes(), states[++k]) << seed;
    }
    EXPECT_EQ(k, states.size() - 1) << seed;
  }
}

}  // namespace
}  // namespace hapto::test
