#include "support/batch_capture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "batch/batch_mode.h"

namespace mirtal::test {

namespace {

std::string read_all(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

}  // namespace

BatchResult run_batch(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    BatchResult result = run_batch(args, fileno(out));
    result.out = read_all(out);
    std::fclose(out);
    return result;
}

BatchResult run_batch(const std::vector<std::string>& args, int out_fd) {
    std::vector<std::string> storage{"mirtal"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    std::FILE* err = std::tmpfile();
    BatchResult result;
    result.status =
        batch_main(static_cast<int>(storage.size()), argv.data(), "usage text\n", out_fd, err);
    std::fflush(err);
    result.err = read_all(err);
    std::fclose(err);
    return result;
}

std::vector<int> csv_record_numbers(const std::string& csv) {
    std::vector<int> numbers;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) numbers.push_back(std::atoi(line.c_str()));
    return numbers;
}

}  // namespace mirtal::test
