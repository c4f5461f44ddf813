// The checksum a stream keeps of its tail, piece by piece, against a plain CRC of the file
// after every kind of write the stream makes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/crc32.hh"
#include "platform/file_stream.hh"
#include "support/temp_dir.hh"

namespace hapto {
namespace {

uint32_t plain_crc(const std::string& s, int64_t from) {
  if (static_cast<int64_t>(s.size()) <= from) return 0;
  return crc32(0, s.data() + from, s.size() - static_cast<size_t>(from));
}

TEST(Crc32Combine, GivesTheCrcOfTheWholeFromThePieces) {
  const std::string a(100000, 'a'), b = "tail bytes";
  std::string ab = a;
  ab.append(b);
  EXPECT_EQ(crc32_combine(crc32(0, a.data(), a.size()), crc32(0, b.data(), b.size()),
                          static_cast<int64_t>(b.size())),
            crc32(0, ab.data(), ab.size()));
  EXPECT_EQ(crc32_combine(0, crc32(0, b.data(), b.size()), static_cast<int64_t>(b.size())),
            crc32(0, b.data(), b.size()));
  EXPECT_EQ(crc32_combine(crc32(0, a.data(), a.size()), 0, 0), crc32(0, a.data(), a.size()));
}

// One random change of the file, made through the stream and in the model.
void random_change(std::mt19937& rng, FileStream& f, std::string& model) {
  const auto len = static_cast<int64_t>(model.size());
  auto pick = [&](int64_t hi) { return std::uniform_int_distribution<int64_t>(0, hi)(rng); };
  // Mostly small edits, sometimes a long one that spans pieces.
  const int64_t size = pick(9) == 0 ? pick(300000) : pick(200);
  const std::string bytes(static_cast<size_t>(size), static_cast<char>('A' + pick(25)));
  switch (pick(5)) {
    case 0: {  // overwrite, possibly on past the end
      const int64_t at = pick(len);
      ASSERT_TRUE(f.seek(at));
      ASSERT_TRUE(f.write(bytes));
      model.resize(std::max<size_t>(model.size(), static_cast<size_t>(at + size)));
      model.replace(static_cast<size_t>(at), bytes.size(), bytes);
      break;
    }
    case 1: {  // insert by a gap
      const int64_t at = pick(len);
      ASSERT_TRUE(f.open_gap(at, size));
      ASSERT_TRUE(f.seek(at));
      ASSERT_TRUE(f.write(bytes));
      model.insert(static_cast<size_t>(at), bytes);
      break;
    }
    case 2: {  // delete by a gap
      const int64_t at = pick(len);
      const int64_t n = std::min(size, len - at);
      ASSERT_TRUE(f.close_gap(at, n));
      model.erase(static_cast<size_t>(at), static_cast<size_t>(n));
      break;
    }
    case 3: {  // cut or extend
      const int64_t to = pick(9) < 7 ? pick(len) : len + pick(3000);
      ASSERT_TRUE(f.set_length(to));
      model.resize(static_cast<size_t>(to), '\0');
      break;
    }
    case 4: {  // a byte at a time, buffered
      const int64_t at = pick(len);
      ASSERT_TRUE(f.seek(at));
      for (int i = 0; i < 5; ++i) ASSERT_TRUE(f.putc('x'));
      model.resize(std::max<size_t>(model.size(), static_cast<size_t>(at + 5)));
      model.replace(static_cast<size_t>(at), 5, "xxxxx");
      break;
    }
    case 5: {  // a move made by the caller's own writes, noted as one change
      const int64_t at = pick(len);
      const int64_t removed = std::min(pick(300), len - at);
      std::string after = model.substr(0, static_cast<size_t>(at)) + bytes +
                          model.substr(static_cast<size_t>(at + removed));
      f.begin_move(at, removed, size);
      ASSERT_TRUE(f.seek(at));
      ASSERT_TRUE(f.write(after.substr(static_cast<size_t>(at))));
      ASSERT_TRUE(f.set_length(static_cast<int64_t>(after.size())));
      f.end_move(true);
      model = after;
      break;
    }
    default:
      break;
  }
}

TEST(FileStreamTailCrc, MatchesAPlainCrcAfterRandomEdits) {
  test::TempDir tmp("hapto-crc-");
  ASSERT_TRUE(tmp.ok());
  std::mt19937 rng(31);
  std::string model;
  for (int i = 0; i < 3000; ++i) model += "line " + std::to_string(i) + " of the document\r\n";
  tmp.write("w", model);
  FileStream f;
  ASSERT_TRUE(f.open(tmp.path("w"), "r+b"));
  FileStream other;
  tmp.write("o", std::string(200000, 'o'));
  ASSERT_TRUE(other.open(tmp.path("o"), "rb"));
  constexpr int64_t kFrom = 508;
  for (int round = 0; round < 400; ++round) {
    random_change(rng, f, model);
    if (round % 37 == 0) {
      // A range from another file, copied in the kernel.
      const int64_t at = std::min<int64_t>(static_cast<int64_t>(model.size()), round * 11);
      ASSERT_TRUE(other.copy_range_to(round, 70000, f, at));
      model.resize(std::max<size_t>(model.size(), static_cast<size_t>(at + 70000)));
      model.replace(static_cast<size_t>(at), 70000, std::string(70000, 'o'));
    }
    if (round % 3 != 0) continue;  // several changes between checksums, too
    uint32_t kept = 0;
    ASSERT_TRUE(f.tail_crc(kFrom, &kept));
    ASSERT_EQ(kept, plain_crc(model, kFrom)) << "round " << round;
  }
  ASSERT_TRUE(f.close());
  EXPECT_EQ(tmp.read("w"), model);
}

// A rest of the file rewritten by a copy from another file, as page numbering does, with the
// checksums of the copied bytes taken as they were written: the checksum of the whole still
// matches, with small edits after it too, and it comes from those pieces, not from a read.
TEST(FileStreamTailCrc, CopiedRestWithKnownPiecesMatchesAPlainCrc) {
  test::TempDir tmp("hapto-crc-");
  ASSERT_TRUE(tmp.ok());
  std::mt19937 rng(7);
  auto pick = [&](int64_t hi) { return std::uniform_int_distribution<int64_t>(0, hi)(rng); };
  std::string model(700000, ' ');
  for (auto& c : model) c = static_cast<char>(0x20 + pick(0x3F));
  tmp.write("w", model);
  FileStream f, src;
  ASSERT_TRUE(f.open(tmp.path("w"), "r+b"));
  ASSERT_TRUE(src.open(tmp.path("s"), "w+b"));
  constexpr int64_t kFrom = 508;
  uint32_t kept = 0;
  ASSERT_TRUE(f.tail_crc(kFrom, &kept));
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto len = static_cast<int64_t>(model.size());
    // From near the start, inside a piece, or near the end; shorter or longer than before.
    const int64_t at = kFrom + pick(round % 3 == 0 ? 200 : len - kFrom);
    std::string rest(static_cast<size_t>(pick(len - at + 100000)), ' ');
    for (auto& c : rest) c = static_cast<char>(0x20 + pick(0x3F));
    CrcPieces crcs;
    ASSERT_TRUE(src.set_length(0));
    for (size_t done = 0; done < rest.size();) {
      const size_t k = std::min<size_t>(rest.size() - done, static_cast<size_t>(1 + pick(5000)));
      ASSERT_TRUE(src.write(rest.data() + done, k));
      crcs.add(rest.data() + done, k);
      done += k;
    }
    ASSERT_TRUE(src.flush());
    ASSERT_TRUE(src.copy_range_to(0, static_cast<int64_t>(rest.size()), f, at));
    ASSERT_TRUE(f.set_length(at + static_cast<int64_t>(rest.size())));
    f.note_known_crcs(at, crcs.pieces());
    model.resize(static_cast<size_t>(at));
    model += rest;
    if (round % 2 == 1) random_change(rng, f, model);
    ASSERT_TRUE(f.tail_crc(kFrom, &kept));
    ASSERT_EQ(kept, plain_crc(model, kFrom));
  }
  // Pieces said to hold other bytes than they do are believed: they are never read back.
  const std::string rest(300000, 'r');
  ASSERT_TRUE(src.set_length(0));
  ASSERT_TRUE(src.write(rest));
  ASSERT_TRUE(src.flush());
  CrcPieces wrong;
  wrong.add(std::string(rest.size(), 'w').data(), rest.size());
  ASSERT_TRUE(src.copy_range_to(0, static_cast<int64_t>(rest.size()), f, 100000));
  ASSERT_TRUE(f.set_length(100000 + static_cast<int64_t>(rest.size())));
  f.note_known_crcs(100000, wrong.pieces());
  model.resize(100000);
  model += rest;
  ASSERT_TRUE(f.tail_crc(kFrom, &kept));
  EXPECT_NE(kept, plain_crc(model, kFrom));
}

}  // namespace
}  // namespace hapto
