// Fictional user records for the sample file, tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/user_record.h"

namespace mirtal::tools {

// 8-byte MBF encoding of a value (whole numbers up to 2^55 are exact).
void double_to_mbf(double value, std::uint8_t* out);

// Copies text into a fixed-width field, blank-padded (no terminator, as the board stores it).
void put_field(char* field, std::size_t width, const std::string& text);

// A varied, deterministic record: the same seed and number always give the same bytes.
UserRecord sample_user(std::uint32_t seed, std::uint32_t number);

// Writes count records made from seed to path; false on an I/O error.
bool write_sample_user_file(const std::string& path, std::uint32_t count, std::uint32_t seed);

}  // namespace mirtal::tools
