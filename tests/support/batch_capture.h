// Runs a command-line report inside the test process and keeps what it wrote.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace mirtal::test {

struct BatchResult {
    int status = -1;
    std::string out;  // what went to the report's descriptor
    std::string err;  // the messages
};

// batch_main with args after the program name ("mirtal").
BatchResult run_batch(const std::vector<std::string>& args);
// The same with the report written to out_fd (a terminal, say); out stays empty.
BatchResult run_batch(const std::vector<std::string>& args, int out_fd);

// The same with input as its standard input, written through a pipe `chunk` bytes at a time.
BatchResult run_batch_input(const std::vector<std::string>& args, const std::string& input,
                            std::size_t chunk = 65536);

// The stored YYMMDD date `offset` days from day.
std::string stored_date(std::chrono::year_month_day day, int offset);

// The arguments as one line, for a test's trace.
std::string args_line(const std::vector<std::string>& args);

// The first CSV column of each row after the header: the record numbers of a --format=csv list.
std::vector<int> csv_record_numbers(const std::string& csv);

// The rows of RFC 4180 text, the header among them: fields separated by commas, rows by CR LF; a
// quoted field may hold commas, quotes (doubled) and line ends.
std::vector<std::vector<std::string>> parse_csv(const std::string& text);

}  // namespace mirtal::test
