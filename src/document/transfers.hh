#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/document.hh"

namespace hapto {

// 1 when no file of that name can be opened for reading, else 0.
int file_missing(const std::string& name);

// The name with its first "?" and everything after it replaced by the first free "%03d.bse"
// name (001.bse, 002.bse, ...; more digits above 999). A name without "?" stays.
std::string numbered_name(std::string_view name);

// A typed first page: 0 is taken as 1, a negative number fails the transfer.
struct FirstPage {
  int page = 1;
  bool was_zero = false;
  bool refused = false;
};
FirstPage first_page(int typed);

// A typed last page: one smaller than the first page is the first page.
int last_page(int typed, int first);

// Page count of a file: written as four digits at the header's page count, clamped to 1-9999.
void write_page_count(FileStream& file, int64_t pages);

// Lines per page of a BASE file from its header (the number at offset 510); leaves the file
// at the end of the header line.
int source_lines_per_page(FileStream& source);

// Inserts pages first-last (1-based, inclusive) of source, counted by its own lines per page
// and read up to a 0x1A byte, into the document before offset at. Returns the bytes inserted; the
// work file is left at at. In read-only mode nothing is inserted, but the bytes are counted.
int64_t insert_pages(Document& doc, const DocRules& rules, FileStream& source, int first, int last,
                     int32_t at);

// Writes the document's header and pages first-last into out, whose page count is then
// counted from its body (header_page_count). Returns the body bytes written, or -1 when any
// write of out (its sync included) failed: the caller removes the file.
int64_t write_pages(Document& doc, const DocRules& rules, FileStream& out, int first, int last);

// Writes the document's header (its page count as it stands) and the marked block into out.
// The caller has checked that a block is marked. Returns the block's bytes, or -1 when a write
// failed.
int64_t write_block(Document& doc, FileStream& out);

// Moves the pages from page n (1-based) to the end into out, which gets the document's header
// with their page count; the document ends where page n began, which is the new current line,
// and its page count is counted again. Both counts follow header_page_count. Read-only mode
// does not stop it. Returns the bytes moved, or -1 when a write of out failed: the document is
// then whole and unchanged, and the caller removes out.
int64_t split_document(Document& doc, const DocRules& rules, FileStream& out, int n);

}  // namespace hapto
