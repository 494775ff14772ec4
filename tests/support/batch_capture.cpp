/*
 * Calls batch_main in the test process with a built argv and gathers its output through temporary
 * files, rewound and read once it returns. The public calls differ in where the report goes and
 * where its input comes from, and meet in run, which keeps the status and the messages. For piped
 * input a second thread feeds the report while it runs. The remaining functions turn dates,
 * arguments and CSV text into forms that tests can compare.
 */
#include "support/batch_capture.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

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

namespace {

BatchResult run(const std::vector<std::string>& args, int out_fd, int in_fd) {
    std::vector<std::string> storage{"mirtal"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers stay good because storage no longer grows; the null added after them ends argv,
    // as it does for main.
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    std::FILE* err = std::tmpfile();
    BatchResult result;
    result.status = batch_main(static_cast<int>(storage.size()), argv.data(), "usage text\n",
                               out_fd, err, in_fd);
    std::fflush(err);
    result.err = read_all(err);
    std::fclose(err);
    return result;
}

}  // namespace

BatchResult run_batch(const std::vector<std::string>& args, int out_fd) {
    // Descriptor 0 leaves the report with the test process's own standard input.
    return run(args, out_fd, 0);
}

BatchResult run_batch_input(const std::vector<std::string>& args, const std::string& input,
                            std::size_t chunk) {
    int fds[2];
    // Without a pipe nothing is run, and the default result goes back with status -1.
    if (::pipe(fds) != 0) return {};
    // The writer is a thread of its own: the pipe holds less than a large input.
    std::thread writer([&] {
        // A reader gone early makes the write fail with EPIPE instead of ending the tests.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        // The chunk must be above 0 for at to advance; 10 bytes in chunks of 4 go out as 4, 4 and
        // 2.
        for (std::size_t at = 0; at < input.size(); at += chunk) {
            const std::size_t n = std::min(chunk, input.size() - at);
            if (::write(fds[1], input.data() + at, n) != static_cast<ssize_t>(n)) break;
        }
        ::close(fds[1]);
    });
    std::FILE* out = std::tmpfile();
    BatchResult result = run(args, fileno(out), fds[0]);
    // A report that stops reading early must not leave the writer blocked.
    ::close(fds[0]);
    // The thread uses input and fds by reference, so it must end before this function returns.
    writer.join();
    result.out = read_all(out);
    std::fclose(out);
    return result;
}

std::string stored_date(std::chrono::year_month_day day, int offset) {
    // Going through sys_days carries over months and years: 1989-12-31 with offset 1 gives 900101.
    const std::chrono::year_month_day d{std::chrono::sys_days{day} + std::chrono::days(offset)};
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02u%02u", static_cast<int>(d.year()) % 100,
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return text;
}

std::string args_line(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    return line;
}

std::vector<int> csv_record_numbers(const std::string& csv) {
    std::vector<int> numbers;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) numbers.push_back(std::atoi(line.c_str()));
    return numbers;
}

std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one character of the field, so "a""b" reads as a"b.
            // This has to be tested before the single quote that closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The last field of a row has no comma after it, so it is added here before the row is
            // stored.
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

}  // namespace mirtal::test
