#include "records/record_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "records/user_index.h"
#include "sample_users.h"
#include "select/date_limits.h"
#include "select/limits_selection.h"
#include "select/name_search.h"
#include "select/protocol_selection.h"
#include "support/temp_dir.h"
#include "support/user_file_bytes.h"

namespace mirtal {
namespace {

constexpr std::uint32_t kRecords = 3000;

// A file of sample records whose last piece is short, so the walk meets the end of the file.
class RecordWalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<UserRecord> users;
        for (std::uint32_t i = 0; i < kRecords; ++i) users.push_back(tools::sample_user(11, i));
        std::string bytes = test::user_file_bytes(users);
        bytes.resize(bytes.size() - 150);
        std::string error;
        ASSERT_TRUE(user_file_open(dir.write("users", bytes), error)) << error;
        ASSERT_EQ(user_index_load(), 0);
    }
    void TearDown() override {
        name_search_reset();
        user_index_reset();
    }
    test::TempDir dir;
};

// Node lists of every shape: the whole index, neighbours, short and long gaps, runs longer
// than a block, a list that goes back, repeats, and nodes past the end of the file.
std::vector<NodeList> node_lists() {
    std::vector<NodeList> lists;
    NodeList all;
    for (std::uint32_t i = 0; i < kRecords; ++i) all.push_back({i});
    lists.push_back(all);
    for (std::uint32_t step : {2u, 3u, 16u, 17u, 40u, 255u, 256u, 257u, 1000u}) {
        NodeList l;
        for (std::uint32_t i = step / 2; i < kRecords; i += step) l.push_back({i});
        lists.push_back(l);
    }
    lists.push_back({{5}, {4}, {4}, {3000 - 1}, {0}, {3000 + 7}, {1}, {3000 - 2}});
    lists.push_back({{2999}, {3000}, {3001}, {2998}, {5000}, {2999}});
    NodeList irregular;
    for (std::uint32_t i = 0, gap = 1; i < kRecords; i += gap, gap = gap * 7 % 23 + 1)
        irregular.push_back({i});
    lists.push_back(irregular);
    return lists;
}

// What each node's visit sees, record by record, with one read per record: the node's place in
// the list and the record's bytes, for each node whose record is in the file.
std::vector<std::pair<std::ptrdiff_t, std::string>> read_one_by_one(const NodeList& nodes) {
    std::vector<std::pair<std::ptrdiff_t, std::string>> seen;
    for (const IndexNode& node : nodes) {
        if (user_record_read(node) == 0) continue;
        seen.emplace_back(
            &node - nodes.data(),
            std::string(reinterpret_cast<const char*>(&current_record), sizeof current_record));
    }
    return seen;
}

std::vector<std::pair<std::ptrdiff_t, std::string>> read_by_walk(const NodeList& nodes) {
    std::vector<std::pair<std::ptrdiff_t, std::string>> seen;
    walk_records(nodes, [&](const IndexNode& node, const UserRecord& r) {
        EXPECT_EQ(&r, &current_record);
        seen.emplace_back(&node - nodes.data(),
                          std::string(reinterpret_cast<const char*>(&r), sizeof r));
    });
    return seen;
}

// The short last piece reads as its bytes and zeros, nodes past the end of the file are not
// visited, whatever either reader held before.
TEST_F(RecordWalkTest, EveryVisitSeesTheBytesASingleReadGives) {
    for (const NodeList& nodes : node_lists()) {
        std::memset(&current_record, 'q', sizeof current_record);
        const auto want = read_one_by_one(nodes);
        std::memset(&current_record, 'q', sizeof current_record);
        const auto got = read_by_walk(nodes);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].first, want[i].first);
            const std::size_t at = static_cast<std::size_t>(got[i].first);
            ASSERT_EQ(got[i].second, want[i].second)
                << "node " << at << " (record " << nodes[at].record << ")";
            if (nodes[at].record == kRecords - 1) {
                EXPECT_EQ(got[i].second.substr(250), std::string(150, '\0'));
            }
        }
    }
}

// Every selection's test passes the same nodes walked as read one by one.
TEST_F(RecordWalkTest, SelectionsPassTheSameRecords) {
    ASSERT_EQ(compile_name_list("^[A-M].*E,SON ,X\\{2\\}"), 0);
    const std::vector<std::pair<const char*, std::function<bool(const UserRecord&)>>> tests = {
        {"level", [](const UserRecord& r) { return level_matches(r, 10); }},
        {"protocol", [](const UserRecord& r) { return protocol_matches(r, 'Z'); }},
        {"times on", [](const UserRecord& r) { return times_on_in_limits(r, 5, 40); }},
        {"downloads",
         [](const UserRecord& r) { return count_in_limits(r, COUNT_DOWNLOADS, 3, 90); }},
        {"upload bytes",
         [](const UserRecord& r) { return bytes_in_limits(r, COUNT_UPLOADS, 1000, 5e6); }},
        {"last on",
         [](const UserRecord& r) { return date_in_limits(r, DATE_LAST_ON, "900101", "931231"); }},
        {"names", name_matches},
    };
    for (const NodeList& nodes : node_lists()) {
        for (const auto& [what, test] : tests) {
            std::vector<std::uint32_t> want, got;
            for (const IndexNode& node : nodes) {
                if (user_record_read(node) > 0 && test(current_record)) want.push_back(node.record);
            }
            walk_records(nodes, [&, &test = test](const IndexNode& node, const UserRecord& r) {
                if (test(r)) got.push_back(node.record);
            });
            EXPECT_EQ(got, want) << what;
            // On the whole file each test both passes and fails records.
            if (nodes.size() == kRecords) {
                EXPECT_FALSE(want.empty()) << what;
                EXPECT_LT(want.size(), nodes.size()) << what;
            }
        }
    }
}

// With no file there is no record to visit: nothing left in the buffer is shown as one.
TEST_F(RecordWalkTest, NothingOpenVisitsNothing) {
    user_index_reset();
    std::memset(&current_record, 'q', sizeof current_record);
    int visits = 0;
    walk_records({{0}, {1}}, [&](const IndexNode&, const UserRecord&) { ++visits; });
    EXPECT_EQ(visits, 0);
}

}  // namespace
}  // namespace mirtal
