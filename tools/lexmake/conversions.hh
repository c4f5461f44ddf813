#pragma once

namespace hapto {

// Each conversion reads its source from the current directory and writes its dictionary there,
// reporting "source -> output" and its counts on standard output. Returns 0 when done; 1 when a
// file could not be opened or written (the message is already printed).

// hapto.dat -> hapto.dic: 4-byte records (pattern, cell code, 2-byte reading), at most 64 kept.
int convert_main_dictionary(const char* source_name, const char* output_name);

// haptozen.dat -> haptozen.dic: 8-byte records (4-byte search text, 4-byte replacement).
int convert_fullwidth_dictionary(const char* source_name, const char* output_name);

// haptokey.dat -> haptokey.dic: section-1 count, section 1, a 0 byte, section 2.
int convert_key_dictionary(const char* source_name, const char* output_name);

}  // namespace hapto
