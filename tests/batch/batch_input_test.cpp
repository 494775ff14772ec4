// A user file named "-" is standard input: read once, front to back, it gives every report the
// file itself gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/user_record.h"
#include "sample_users.h"
#include "support/batch_capture.h"
#include "support/temp_dir.h"
#include "support/user_file_bytes.h"

namespace mirtal {
namespace {

// Records enough to fill the input's first block and begin a second, and a short last piece
// that is the whole of its block: the rest of its bytes are zero, whatever the block before held.
std::string users_bytes(std::uint32_t records, std::size_t piece) {
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < records; ++i) users.push_back(tools::sample_user(3, i));
    std::string bytes = test::user_file_bytes(users);
    const UserRecord last = tools::sample_user(4, 0);
    bytes.append(reinterpret_cast<const char*>(&last), piece);
    return bytes;
}

TEST(BatchInput, StandardInputGivesWhatTheFileGives) {
    test::TempDir dir;
    const struct {
        std::uint32_t records;
        std::size_t piece;
    } files[] = {{640, 123}, {641, 0}, {0, 77}, {0, 0}, {5, 399}};
    const std::vector<std::vector<std::string>> reports = {
        {"--count"},
        {"--count", "--times-on=..10", "--name=A"},
        {"--list"},
        {"--list", "--crlf", "--last-on=1990-01-01.."},
        {"--list", "--format=csv"},
        {"--list", "--format=json", "--fields=record,user_name,upload_bytes"},
        {"--stats=levels", "--format=csv"},
        {"--stats=protocols"},
    };
    for (const auto& f : files) {
        const std::string bytes = users_bytes(f.records, f.piece);
        const std::string users = dir.write("users", bytes);
        for (const auto& args : reports) {
            std::vector<std::string> from_file = args, from_input = args;
            from_file.push_back(users);
            from_input.push_back("-");
            const test::BatchResult want = test::run_batch(from_file);
            ASSERT_EQ(want.status, 0) << want.err;
            // Whole, and in small pieces as a slow pipe gives them.
            for (const std::size_t chunk : {std::size_t{65536}, std::size_t{7}}) {
                SCOPED_TRACE(args[0] + " " + args.back() + ", records " +
                             std::to_string(f.records) + ", piece " + std::to_string(f.piece) +
                             ", chunk " + std::to_string(chunk));
                const test::BatchResult got = test::run_batch_input(from_input, bytes, chunk);
                EXPECT_EQ(got.status, 0) << got.err;
                // A file that ends inside a record is said once, of the input as of the file.
                std::string said = want.err;
                const std::string named = "user file '" + users + "'";
                if (const std::size_t at = said.find(named); at != std::string::npos)
                    said.replace(at, named.size(), "standard input");
                EXPECT_EQ(got.err, said);
                EXPECT_EQ(said.empty(), f.piece == 0) << said;
                EXPECT_EQ(got.out, want.out);
            }
        }
    }
}

}  // namespace
}  // namespace mirtal
