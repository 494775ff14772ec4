// A sorted listing is the records in the order of their values, ties in file order, however many
// reads of the file it takes to place them (its room for text), on any number of threads and in
// blocks of any size.
#include "batch/sorted_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_output.h"
#include "batch/record_export.h"
#include "batch/record_filter.h"
#include "records/record_reader.h"
#include "sample_users.h"
#include "support/temp_dir.h"
#include "support/user_file_bytes.h"

namespace mirtal {
namespace {

// The bytes of a user file of count sample users of the seed.
std::string sample_file(std::uint32_t seed, std::uint32_t count) {
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < count; ++i) users.push_back(tools::sample_user(seed, i));
    return test::user_file_bytes(users);
}

// The plan of a CSV listing on threads threads, in blocks of 64 records, with room for room bytes
// of text in each read.
ListingPlan csv_plan(unsigned threads, std::size_t room) {
    ListingPlan plan;
    plan.format = csv_row;
    plan.row_most = kExportRowMost;
    plan.threads = threads;
    plan.block_records = 64;
    plan.sorted_text_room = room;
    return plan;
}

// A sorted listing of the user file at path written to a file of dir: what list_sorted said,
// and the text it wrote.
struct ListedFile {
    ListingResult result;
    std::string text;
};

ListedFile list_to_file(test::TempDir& dir, const std::string& path, const RecordFilter& filter,
                        const std::vector<SortField>& fields, std::int64_t top,
                        const ListingPlan& plan) {
    std::string error;
    RecordReader reader;
    EXPECT_TRUE(reader.open(path, error)) << error;
    const std::string target = dir.file("out");
    BatchOutput output;
    EXPECT_EQ(output.open(target, {}, error), platform::OutputOpen::opened);
    ListedFile listed;
    listed.result = list_sorted(reader, filter, fields, top, plan, output);
    EXPECT_TRUE(output.finish());
    EXPECT_TRUE(output.keep());
    listed.text = test::read_file(target);
    return listed;
}

// The whole sorted listing of the user file at path, as written to a file of dir.
std::string sorted_text(test::TempDir& dir, const std::string& path,
                        const std::vector<SortField>& fields, const ListingPlan& plan) {
    const ListedFile listed = list_to_file(dir, path, RecordFilter{}, fields, -1, plan);
    EXPECT_EQ(listed.result.read_error, 0);
    EXPECT_EQ(listed.result.gone_at, -1);
    return listed.text;
}

TEST(SortedListing, PlacesEveryRecordWhateverTheRoomThreadsAndBlocks) {
    test::TempDir dir;
    constexpr std::uint32_t kRecords = 3000;
    const std::string path = dir.write("users", sample_file(13, kRecords));
    std::string error;

    // The order worked out here: by the uploaded bytes, most first, ties in file order.
    std::vector<UserRecord> records;
    {
        RecordReader reader;
        ASSERT_TRUE(reader.open(path, error)) << error;
        while (const UserRecord* r = reader.next()) records.push_back(*r);
    }
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return mbf_double_to_double(records[a].upload_bytes) >
               mbf_double_to_double(records[b].upload_bytes);
    });
    const auto expected = [&](std::size_t top) {
        std::string out;
        std::vector<char> row(kExportRowMost);
        for (std::size_t i = 0; i < std::min(top, order.size()); ++i) {
            const std::size_t r = order[i];
            out.append(row.data(),
                       csv_row(row.data(), records[r], static_cast<std::int64_t>(r), nullptr));
        }
        return out;
    };

    const std::vector<SortField> fields = {{export_column("upload_bytes"), true}};
    RecordFilter all;
    for (const unsigned threads : {1u, 8u}) {
        for (const std::size_t room :
             {std::size_t{20000}, std::size_t{200000}, std::size_t{28} << 20}) {
            for (const std::size_t block : {std::size_t{7}, std::size_t{512}}) {
                for (const std::int64_t top :
                     {std::int64_t{-1}, std::int64_t{900}, std::int64_t{2}}) {
                    SCOPED_TRACE(std::to_string(threads) + " threads, room " +
                                 std::to_string(room) + ", block " + std::to_string(block) +
                                 ", top " + std::to_string(top));
                    ListingPlan plan;
                    plan.format = csv_row;
                    plan.row_most = kExportRowMost;
                    plan.threads = threads;
                    plan.block_records = block;
                    plan.sorted_text_room = room;
                    const ListedFile listed = list_to_file(dir, path, all, fields, top, plan);
                    EXPECT_EQ(listed.result.read_error, 0);
                    const std::size_t wanted = top < 0 ? kRecords : static_cast<std::size_t>(top);
                    EXPECT_EQ(listed.result.records, static_cast<std::int64_t>(wanted));
                    EXPECT_EQ(listed.text, expected(wanted));
                }
            }
        }
    }
}

// Lists too long for one thread to sort are sorted in pieces, on as many threads as there are,
// and merged: the order is the one a single sort gives, for keys short and long, with pieces
// that pair up evenly and pieces that do not.
TEST(SortedListing, SortsInPiecesOnThreadsAsOneSortWould) {
    test::TempDir dir;
    constexpr std::uint32_t kRecords = 50000;
    const std::string path = dir.write("users", sample_file(17, kRecords));
    const auto listed = [&](const std::vector<SortField>& fields, unsigned threads) {
        ListingPlan plan;
        plan.format = csv_row;
        plan.row_most = kExportRowMost;
        plan.threads = threads;
        const ListedFile got = list_to_file(dir, path, RecordFilter{}, fields, -1, plan);
        EXPECT_EQ(got.result.read_error, 0);
        EXPECT_EQ(got.result.records, kRecords);
        return got.text;
    };
    const std::vector<SortField> orders[] = {
        {{export_column("security_level"), true}},  // a short key, with many ties
        {{export_column("user_name"), false}},      // a key longer than two numbers
    };
    for (const auto& fields : orders) {
        const std::string alone = listed(fields, 1);
        for (const unsigned threads : {3u, 8u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            // Not EXPECT_EQ: a diff of megabytes of rows would say nothing more.
            EXPECT_TRUE(listed(fields, threads) == alone);
        }
    }
}

// A file found shorter than it was measured: no order of part of the file is written, and the
// first record gone is named, on one thread or many.
TEST(SortedListing, FileCutShortWritesNothingAndNamesTheFirstRecordGone) {
    test::TempDir dir;
    const std::string bytes = sample_file(5, 1000);
    const std::vector<SortField> fields = {{export_column("user_name"), false}};
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::string path = dir.write("users", bytes);
        std::string error;
        RecordReader reader;
        ASSERT_TRUE(reader.open(path, error)) << error;
        ASSERT_EQ(::truncate(path.c_str(), 300 * sizeof(UserRecord)), 0);
        ListingPlan plan;
        plan.format = csv_row;
        plan.row_most = kExportRowMost;
        plan.threads = threads;
        plan.block_records = 64;
        const std::string target = dir.file("out");
        BatchOutput output;
        ASSERT_EQ(output.open(target, {}, error), platform::OutputOpen::opened);
        const ListingResult result = list_sorted(reader, RecordFilter{}, fields, -1, plan, output);
        EXPECT_EQ(result.read_error, 0);
        EXPECT_EQ(result.gone_at, 300);
        EXPECT_EQ(result.records, 0);
        EXPECT_TRUE(output.finish());
        EXPECT_EQ(test::read_file(target), "");
    }
}

// Rows longer than the rows sampled to size the windows (one record in 16 is sampled; here those
// are short and all the others long): the windows take more text than their room, and every row
// still comes whole, in its place.
TEST(SortedListing, RowsLongerThanSampledStillComeWholeInOrder) {
    test::TempDir dir;
    std::vector<UserRecord> users;
    for (std::uint32_t i = 0; i < 4000; ++i) {
        UserRecord r = tools::sample_user(3, i);
        if (i % 16 != 0) {
            std::memset(r.user_comment, '"', sizeof r.user_comment);
            std::memset(r.sysop_comment, ',', sizeof r.sysop_comment);
            std::memset(r.message_areas, 0xFF, sizeof r.message_areas);
            std::memset(r.scan_areas, 0xFF, sizeof r.scan_areas);
        }
        users.push_back(r);
    }
    const std::string path = dir.write("users", test::user_file_bytes(users));
    const std::vector<SortField> fields = {{export_column("user_name"), false}};
    const std::string whole = sorted_text(dir, path, fields, csv_plan(1, std::size_t{64} << 20));
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 4000);
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        EXPECT_TRUE(sorted_text(dir, path, fields, csv_plan(threads, 100000)) == whole);
    }
}

// A file cut after the first read of the order has written its rows: the rows written are the
// order's first, whole, and the next read names a record gone; nothing of its own is written.
TEST(SortedListing, FileCutBetweenReadsKeepsTheRowsWrittenAndNamesARecordGone) {
    test::TempDir dir;
    constexpr std::uint32_t kRecords = 3000, kLeft = 1000;
    const std::string bytes = sample_file(7, kRecords);
    const std::vector<SortField> fields = {{export_column("upload_bytes"), true}};
    // The whole order, from a file that stays as it is.
    const std::string whole =
        sorted_text(dir, dir.write("whole", bytes), fields, csv_plan(1, std::size_t{64} << 20));
    std::string error;
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::string path = dir.write("users", bytes);
        RecordReader reader;
        ASSERT_TRUE(reader.open(path, error)) << error;
        // The rows go through a pipe of one page; its reader cuts the file once the first rows
        // come, so the first read's rows are all written only after the cut.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
        std::string got;
        std::thread drain([&] {
            char buffer[4096];
            bool cut = false;
            for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
                got.append(buffer, static_cast<std::size_t>(n));
                if (!cut) cut = ::truncate(path.c_str(), kLeft * sizeof(UserRecord)) == 0;
            }
        });
        const ListingPlan plan = csv_plan(threads, 200000);  // four reads or so
        BatchOutput output;
        output.adopt(ends[1]);
        const ListingResult result = list_sorted(reader, RecordFilter{}, fields, -1, plan, output);
        output.flush();
        ::close(ends[1]);
        drain.join();
        ::close(ends[0]);
        EXPECT_EQ(result.read_error, 0);
        EXPECT_GE(result.gone_at, kLeft);
        EXPECT_LT(result.gone_at, kRecords);
        EXPECT_GT(result.records, 0);
        EXPECT_LT(result.records, kRecords);
        // The first rows of the order, as many as were counted.
        std::size_t end = 0;
        for (std::int64_t i = 0; i < result.records; ++i) end = whole.find("\r\n", end) + 2;
        EXPECT_TRUE(got == whole.substr(0, end));
    }
}

}  // namespace
}  // namespace mirtal
