// --sort and --top: the listing's order is what a script sorting the CSV export gives (numbers as
// numbers, dates and texts by their exported bytes, ties in file order), in every format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sample_users.h"
#include "support/batch_capture.h"
#include "support/temp_dir.h"

namespace mirtal {
namespace {

using Row = std::vector<std::string>;

// Tests the sorted and cut listing against an order worked out separately from the program's own
// unsorted output. SetUp writes one user file and lists it as CSV and as text; script_order sorts
// record indexes by comparators over the parsed CSV rows, and csv_rows or listing turns those
// indexes into the exact bytes expected. One index means the same record in rows, in listing and
// in the file, so nothing may reorder or drop entries once SetUp has run.
class BatchSort : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string bytes;
        for (std::uint32_t i = 0; i < kUsers; ++i) {
            const UserRecord r = tools::sample_user(11, i);
            bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
        users = dir.write("users", bytes);
        const test::BatchResult all = test::run_batch({"--list", "--format=csv", users});
        ASSERT_EQ(all.status, 0) << all.err;
        csv = all.out;
        rows = test::parse_csv(csv);
        // The header is copied out before it is erased; after that rows[i] is record i, counted
        // from 0.
        header = rows.front();
        rows.erase(rows.begin());
        ASSERT_EQ(rows.size(), kUsers);
        // The text listing of each record: 17 lines and an empty one.
        const std::string text = test::run_batch({"--list", users}).out;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = at;
            // Each round moves end just past the next line feed, so after 18 rounds it stands on
            // the first byte of the following record. The cut relies on every record taking
            // exactly 18 lines.
            for (int line = 0; line < 18; ++line) end = text.find('\n', end) + 1;
            listing.push_back(text.substr(at, end - at));
            at = end;
        }
        ASSERT_EQ(listing.size(), kUsers);
    }

    // The name must be one of the header's: for another the result is header.size(), which is no
    // valid index into a row.
    std::size_t column(const std::string& name) const {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    }

    // The records in the order of the keys, compared in turn (each <0, 0 or >0); ties keep
    // file order; the first top of them.
    std::vector<std::size_t> script_order(
        const std::vector<std::function<int(const Row&, const Row&)>>& keys,
        std::size_t top) const {
        std::vector<std::size_t> order(rows.size());
        // Starting from ascending indexes is what makes the stable sort leave ties in file order.
        // With no keys every pair ties, so the order is simply the file's.
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            for (const auto& key : keys) {
                const int c = key(rows[a], rows[b]);
                if (c != 0) return c < 0;
            }
            return false;
        });
        // Without the minimum, a top above the number of rows would make resize append zeros,
        // listing record 0 again.
        order.resize(std::min(top, order.size()));
        return order;
    }
    std::function<int(const Row&, const Row&)> number(const std::string& name, int sign) const {
        const std::size_t c = column(name);
        // The column and sign are captured by value because the comparator outlives this call. A
        // sign of -1 gives descending order: for 5 and 9 the comparison yields -1, turned to 1, so
        // 9 comes first. As numbers 9 precedes 10, where a comparison of texts would put 10 first.
        return [c, sign](const Row& a, const Row& b) {
            const long long x = std::stoll(a[c]), y = std::stoll(b[c]);
            return sign * (x < y ? -1 : x > y ? 1 : 0);
        };
    }
    std::function<int(const Row&, const Row&)> bytes(const std::string& name, int sign) const {
        const std::size_t c = column(name);
        // std::string compares chars as unsigned bytes, so a byte above 0x7F sorts after all
        // ASCII, whatever the signedness of char.
        return [c, sign](const Row& a, const Row& b) { return sign * a[c].compare(b[c]); };
    }

    // Those rows as the export writes them.
    std::string csv_rows(const std::vector<std::size_t>& order) const {
        // Rows are cut from the raw export rather than rebuilt from parsed fields, so their
        // quoting stays byte for byte the program's.
        std::vector<std::string> lines;
        std::size_t at = csv.find("\r\n") + 2;
        while (at < csv.size()) {
            // A row ends at a CR LF outside quotes.
            std::size_t end = at;
            bool quoted = false;
            while (!(csv[end] == '\r' && !quoted)) {
                // A doubled quote inside a field flips the state twice and leaves it as it was, so
                // a CR within such a field still does not end the row.
                if (csv[end] == '"') quoted = !quoted;
                ++end;
            }
            lines.push_back(csv.substr(at, end + 2 - at));
            at = end + 2;
        }
        std::string out = csv.substr(0, csv.find("\r\n") + 2);
        for (const std::size_t i : order) out += lines[i];
        return out;
    }

    static constexpr std::uint32_t kUsers = 6000;
    test::TempDir dir;
    std::string users, csv;
    Row header;
    std::vector<Row> rows;
    std::vector<std::string> listing;
};

TEST_F(BatchSort, TopUploadersAreWhatAScriptOverTheExportFinds) {
    // The sign -1 mirrors the minus before the column name in the --sort option.
    const auto order = script_order({number("upload_bytes", -1)}, 10);
    const test::BatchResult r =
        test::run_batch({"--list", "--format=csv", "--sort=-upload_bytes", "--top=10", users});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, csv_rows(order));
    // Read once from standard input: the same.
    const test::BatchResult piped =
        test::run_batch_input({"--list", "--format=csv", "--sort=-upload_bytes", "--top=10", "-"},
                              test::read_file(users));
    EXPECT_EQ(piped.out, r.out);
}

TEST_F(BatchSort, EveryOrderEveryFormatAndEverySize) {
    // The keys and top restate by hand what the options in sort ask for, so a changed case needs
    // both sides changed.
    const struct {
        std::vector<std::string> sort;
        std::vector<std::function<int(const Row&, const Row&)>> keys;
        std::size_t top;
    } cases[] = {
        {{"--sort=-upload_bytes"}, {number("upload_bytes", -1)}, kUsers},
        {{"--sort=-upload_bytes", "--top=2"}, {number("upload_bytes", -1)}, 2},
        {{"--sort=security_level,-last_on_date,user_name"},
         {number("security_level", 1), bytes("last_on_date", -1), bytes("user_name", 1)},
         kUsers},
        {{"--sort=security_level,-times_on"},
         {number("security_level", 1), number("times_on", -1)},
         kUsers},
        {{"--sort=city,-times_on", "--top=25"}, {bytes("city", 1), number("times_on", -1)}, 25},
        {{"--sort=-protocol,record", "--top=40"}, {bytes("protocol", -1), number("record", 1)}, 40},
        {{"--top=3"}, {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sort[0]);
        const auto order = script_order(c.keys, c.top);
        std::vector<std::string> args = {"--list", "--format=csv"};
        args.insert(args.end(), c.sort.begin(), c.sort.end());
        args.push_back(users);
        EXPECT_EQ(test::run_batch(args).out, csv_rows(order));
        // Read once from standard input: the same.
        std::vector<std::string> piped = args;
        // The user file is the last argument, which lets it be swapped for standard input here.
        piped.back() = "-";
        EXPECT_EQ(test::run_batch_input(piped, test::read_file(users)).out, csv_rows(order));
        // JSON and text list the same records in the same order.
        std::vector<std::string> json = args;
        json[1] = "--format=json";
        // Inserted right after the format, at index 2. With only the record field, each JSON line
        // shows nothing but the record's index, so the order is checked by itself.
        json.insert(json.begin() + 2, "--fields=record");
        std::string expected;
        for (const std::size_t i : order) expected += "{\"record\":" + std::to_string(i) + "}\n";
        EXPECT_EQ(test::run_batch(json).out, expected);
        std::vector<std::string> text = args;
        text[1] = "--format=text";
        std::string listed;
        for (const std::size_t i : order) listed += listing[i];
        EXPECT_EQ(test::run_batch(text).out, listed);
    }
}

TEST_F(BatchSort, MistakesAreUsageErrors) {
    // The second argument of each case is the option at fault, which is why it labels the trace.
    // The expected text need only occur somewhere in the error output.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--list", "--sort=bogus", users}, "--sort: 'bogus' is none of record, user_name"},
        {{"--list", "--sort=city,-city", users}, "'city' is named twice"},
        {{"--list", "--sort=scan_areas", users}, "a set of areas, which has no order"},
        {{"--list", "--top=x", users}, "--top: 'x' is not a number"},
        {{"--count", "--sort=city", users}, "--sort: only for --list"},
        {{"--stats=levels", "--top=5", users}, "--top: only for --list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const test::BatchResult r = test::run_batch(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace mirtal
