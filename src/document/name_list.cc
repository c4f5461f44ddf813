#include "document/name_list.hh"

#include <cstring>

namespace hapto {
namespace {

// Records compare by their names only: byte by byte up to the 0 byte.
bool name_above(const char* a, const char* b) {
  return std::strcmp(a, b) > 0;
}

}  // namespace

void NameList::clear() {
  file_.set_length(0);
  file_.seek(0);
  count_ = 0;
}

bool NameList::append(const std::string& name, bool is_dir) {
  if (name.size() > kMaxName) return false;
  char rec[kRecord] = {};
  std::memcpy(rec, name.data(), name.size());
  rec[kRecord - 1] = is_dir ? 1 : 0;
  write_raw(count_, rec);
  ++count_;
  return true;
}

bool NameList::read(int64_t i, Entry& out) {
  char rec[kRecord];
  if (i < 0 || i >= count_ || !read_raw(i, rec)) return false;
  rec[kMaxName] = 0;
  out.name = rec;
  out.is_dir = rec[kRecord - 1] != 0;
  return true;
}

bool NameList::read_raw(int64_t i, char* rec) {
  file_.seek(i * static_cast<int64_t>(kRecord));
  return file_.read(rec, kRecord) == kRecord;
}

void NameList::write_raw(int64_t i, const char* rec) {
  file_.seek(i * static_cast<int64_t>(kRecord));
  file_.write(rec, kRecord);
}

// A heap sort: in place in the file, with a number of record moves that grows as n log n, so
// a large folder lists at once.
void NameList::sift_down(int64_t root, int64_t end) {
  char top[kRecord], child[kRecord], other[kRecord];
  read_raw(root, top);
  for (;;) {
    int64_t c = 2 * root + 1;
    if (c >= end) break;
    read_raw(c, child);
    if (c + 1 < end) {
      read_raw(c + 1, other);
      if (name_above(other, child)) {
        ++c;
        std::memcpy(child, other, kRecord);
      }
    }
    if (!name_above(child, top)) break;
    write_raw(root, child);
    root = c;
  }
  write_raw(root, top);
}

void NameList::sort() {
  file_.flush();
  for (int64_t i = count_ / 2 - 1; i >= 0; --i) sift_down(i, count_);
  char first[kRecord], last[kRecord];
  for (int64_t end = count_ - 1; end > 0; --end) {
    read_raw(0, first);
    read_raw(end, last);
    write_raw(end, first);
    write_raw(0, last);
    sift_down(0, end);
  }
  file_.flush();
  file_.seek(0);
}

}  // namespace hapto
