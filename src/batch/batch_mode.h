// Reports without a screen: the listing, the count of a selection and the statistics, written
// to standard output or a file from the command line. They never touch the terminal.
#pragma once

#include <cstdio>
#include <string>

#include "platform/output_file.h"

namespace mirtal {

struct BatchOptions;
class RecordReader;

// What a report says when memory runs out, on one line (exit status 1).
inline constexpr const char* kOutOfMemory = "mirtal: out of memory\n";

// The whole command-line run: parses, reads the user file once and writes the report. Returns
// the exit status: 0 done, 1 a file could not be read or written, 2 a usage error. The report
// goes to the descriptor out unless --output names a file; messages go to err; usage is printed
// to out for --help. The user file "-" is read from the descriptor in.
int batch_main(int argc, char** argv, const char* usage, int out = 1, std::FILE* err = stderr,
               int in = 0);

// The start of every run from the command line: parses into options and answers --help (usage,
// to out) and --version. Returns -1 to go on, else the exit status, its message written to err.
int batch_command_line(int argc, char** argv, const char* usage, BatchOptions& options, int out,
                       std::FILE* err);

// The report of parsed options, as batch_main runs it once they are parsed (a usage error when
// they ask for none).
int batch_report(BatchOptions& options, int out, std::FILE* err, int in = 0);

// Refuses a run whose standard error (err), or standard output (out) when the run writes to it,
// is open on the user file, whose identity is user_file and which named names ("user file
// 'users'"): the refusal is said on a standard stream that is not that file, if there is one, and
// the status is 2. -1 when no stream the run writes is the user file.
int refuse_streams_on_user_file(const platform::FileIdentity& user_file, const std::string& named,
                                int out, bool out_written, std::FILE* err);

// The report of parsed options, to the descriptor out (standard output unless --output names
// a file); the user file "-" is read from in, once, front to back.
int batch_run(BatchOptions& options, int out, std::FILE* err, int in = 0);
// The same on the user file already open in reader, as it was measured when it was opened (or,
// for "-", on in).
int batch_run_on(BatchOptions& options, RecordReader& reader, int out, std::FILE* err, int in = 0);

}  // namespace mirtal
