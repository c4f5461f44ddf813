#pragma once
#include <cstddef>
#include <vector>

#include "document/base_reader.hh"

namespace hapto {

// Aligns the lines of two BASE documents as they stream in: lines that agree pass straight
// through, and where they part a window of lines from both is diffed and cut at the first
// stretch that agrees again. Memory stays within the window however long the documents are.

// Receives the alignment line by line, in the order of both documents.
class DiffSink {
 public:
  virtual ~DiffSink() = default;
  // The same cells on both sides (their endings may differ: a page break moved). The lines
  // may be lent by the readers: valid only for the call.
  virtual void same(const LineView& a, const LineView& b) = 0;
  virtual void removed(const BodyLine& a) = 0;
  virtual void added(const BodyLine& b) = 0;
  // False stops the walk (a caller that needs only whether they differ).
  virtual bool go_on() { return true; }
};

struct DiffLimits {
  size_t first_window = 16;   // lines of each side diffed at a parting
  size_t last_window = 1024;  // the window doubles up to this while no agreement is found
  size_t agreement = 4;       // lines that agree again where a window is cut
};

// Walks both documents to their ends (or until the sink stops); false when a reader met a fault
// (its error() tells).
bool diff_documents(BaseReader& a, BaseReader& b, DiffSink& sink, const DiffLimits& limits = {});

}  // namespace hapto
