// A listing made on several threads is, byte for byte, the listing one thread makes record by
// record in file order, and its count the number of records that listing holds: for any number
// of threads and any block size, with and without a filter, and with a short last piece that
// ends up alone in its block.
#include "batch/parallel_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/batch_output.h"
#include "batch/record_export.h"
#include "batch/record_filter.h"
#include "records/record_display.h"
#include "records/record_reader.h"
#include "sample_users.h"
#include "support/temp_dir.h"

namespace mirtal {
namespace {

class ParallelListing : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string bytes;
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            UserRecord u = tools::sample_user(11, i);
            u.security_level = static_cast<std::uint8_t>(i % 7 == 0 ? 10 : 20);
            bytes.append(reinterpret_cast<const char*>(&u), sizeof u);
        }
        // A short last piece: its missing bytes read as zero.
        const UserRecord piece = tools::sample_user(12, 0);
        bytes.append(reinterpret_cast<const char*>(&piece), 123);
        path = dir.write("users", bytes);
    }

    // What one thread writes: each record of the file in turn, if the filter passes it.
    std::string one_by_one(const RecordFilter& filter, RecordFormat format, std::int64_t& listed) {
        RecordReader reader;
        open(reader);
        std::string out;
        std::vector<char> row(kExportRowMost);
        listed = 0;
        while (const UserRecord* r = reader.next()) {
            if (!filter.empty() && !filter.matches(*r)) continue;
            out.append(row.data(), format(row.data(), *r, reader.record_number(), nullptr));
            ++listed;
        }
        EXPECT_EQ(reader.error(), 0);
        return out;
    }

    // The listing written to a file through list_in_parallel, and how many records it holds.
    std::string in_parallel(const RecordFilter& filter, const ListingPlan& plan,
                            std::int64_t& listed) {
        const std::string target = dir.file("out");
        BatchOutput output;
        const ListingResult result = list_to(output, target, filter, plan);
        EXPECT_EQ(result.read_error, 0);
        listed = result.records;
        EXPECT_TRUE(output.finish());
        EXPECT_TRUE(output.keep());
        return test::read_file(target);
    }

    void open(RecordReader& reader) {
        std::string error;
        ASSERT_TRUE(reader.open(path, error)) << error;
    }

    // list_in_parallel over the user file, output written to target.
    ListingResult list_to(BatchOutput& output, const std::string& target,
                          const RecordFilter& filter, const ListingPlan& plan) {
        RecordReader reader;
        open(reader);
        std::string error;
        EXPECT_EQ(output.open(target, {}, error), platform::OutputOpen::opened) << error;
        return list_in_parallel(reader, filter, plan, output);
    }

    static ListingPlan plan_of(RecordFormat format, std::size_t most, unsigned threads,
                               std::size_t block) {
        ListingPlan plan;
        plan.format = format;
        plan.row_most = most;
        plan.threads = threads;
        plan.block_records = block;
        return plan;
    }

    static constexpr std::uint32_t kRecords = 1000;
    test::TempDir dir;
    std::string path;
};

char* text_row(char* out, const UserRecord& r, std::int64_t, const ListingColumns*) {
    return user_record_format(out, r, false, true);
}

TEST_F(ParallelListing, IsWhatOneThreadWritesRecordByRecord) {
    RecordFilter all;
    RecordFilter levels;
    levels.add_level(10);
    // A name list whose second expression has repetitions of several lengths, so that its
    // automaton and its memo of failures, which each thread keeps for itself, take part.
    RecordFilter names;
    ExpressionBuffer buffer{};
    std::unique_ptr<StoredExpression> list;
    NamePatternError compile_error;
    ASSERT_TRUE(name_list_compile("SMITH,^.*A.\\{0,3\\}[^E]*N.*$", buffer, list, compile_error));
    names.add_names(std::move(list));
    names.add_level(20);

    const struct {
        const char* name;
        const RecordFilter& filter;
    } filters[] = {{"all", all}, {"level", levels}, {"names", names}};
    const struct {
        const char* name;
        RecordFormat format;
        std::size_t most;
    } formats[] = {{"csv", csv_row, kExportRowMost},
                   {"json", json_row, kExportRowMost},
                   {"text", text_row, kUserRecordTextMax}};
    for (const auto& f : filters) {
        for (const auto& format : formats) {
            std::int64_t expected_count = 0;
            const std::string expected = one_by_one(f.filter, format.format, expected_count);
            ASSERT_FALSE(expected.empty());
            // 1 and 1001 blocks: the short piece alone in its block, and the file in one block.
            for (const unsigned threads : {0u, 1u, 3u, 8u}) {
                for (const std::size_t block :
                     {std::size_t{1}, std::size_t{7}, std::size_t{256}, std::size_t{1001}}) {
                    SCOPED_TRACE(std::string(f.name) + " " + format.name + " threads " +
                                 std::to_string(threads) + " block " + std::to_string(block));
                    ListingPlan plan = plan_of(format.format, format.most, threads, block);
                    std::int64_t listed = -1;
                    EXPECT_TRUE(in_parallel(f.filter, plan, listed) == expected);
                    EXPECT_EQ(listed, expected_count);
                    // Counted only: nothing written, the same number.
                    plan.format = nullptr;
                    EXPECT_EQ(in_parallel(f.filter, plan, listed), "");
                    EXPECT_EQ(listed, expected_count);
                }
            }
        }
    }
}

// The statistics counted on the threads, each thread its part, are the counts of one pass over
// the records the filter passes.
TEST_F(ParallelListing, StatisticsAreWhatOnePassCounts) {
    RecordFilter all;
    RecordFilter levels;
    levels.add_level(10);
    for (const RecordFilter* filter : {&all, &levels}) {
        StatisticsCounts expected;
        RecordReader reader;
        open(reader);
        while (const UserRecord* r = reader.next()) {
            if (filter->empty() || filter->matches(*r)) expected.add(*r);
        }
        for (const unsigned threads : {0u, 1u, 2u, 8u}) {
            for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{256}}) {
                SCOPED_TRACE("threads " + std::to_string(threads) + " block " +
                             std::to_string(block));
                StatisticsCounts counts;
                ListingPlan plan = plan_of(nullptr, 0, threads, block);
                plan.counts = &counts;
                std::int64_t listed = -1;
                EXPECT_EQ(in_parallel(*filter, plan, listed), "");
                EXPECT_EQ(counts.protocols, expected.protocols);
                EXPECT_EQ(counts.usage, expected.usage);
                EXPECT_EQ(counts.levels, expected.levels);
                std::int64_t total = 0;
                for (const std::int32_t n : counts.levels) total += n;
                EXPECT_EQ(total, listed);
            }
        }
    }
}

char* failing_row(char* out, const UserRecord& r, std::int64_t number,
                  const ExportColumns* columns) {
    if (number == 500) throw std::runtime_error("no room");
    return csv_row(out, r, number, columns);
}

// A failed write ends the listing with its error; what a formatting thread throws reaches the
// caller once every thread has ended. Neither hangs.
TEST_F(ParallelListing, AFailureEndsTheListing) {
    RecordFilter all;
    for (const unsigned threads : {0u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        BatchOutput full;
        const ListingPlan to_full = plan_of(csv_row, kExportRowMost, threads, 3);
        EXPECT_EQ(list_to(full, "/dev/full", all, to_full).read_error, 0);
        EXPECT_EQ(full.error(), ENOSPC);
        EXPECT_FALSE(full.finish());

        BatchOutput output;
        const ListingPlan plan = plan_of(failing_row, kExportRowMost, threads, 16);
        EXPECT_THROW(list_to(output, dir.file("out"), all, plan), std::runtime_error);
        EXPECT_TRUE(output.finish());
        EXPECT_TRUE(output.keep());
        // Nothing from the block that failed (records 496 to 511) or after it.
        const std::string out = test::read_file(dir.file("out"));
        EXPECT_EQ(out.find("\r\n496,"), std::string::npos);
        EXPECT_EQ(out.find("\r\n512,"), std::string::npos);
        if (threads == 0) {
            EXPECT_NE(out.find("\r\n495,"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace mirtal
