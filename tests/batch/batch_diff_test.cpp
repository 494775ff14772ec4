// --diff: two user files compared, a backup and today's file made from it by known changes; the
// expected report is written from that list of changes, never from the program's output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sample_users.h"
#include "support/batch_capture.h"
#include "support/temp_dir.h"
#include "support/user_file_bytes.h"

namespace mirtal {
namespace {

std::string trimmed_name(const UserRecord& r) {
    std::string name(r.user_name, sizeof r.user_name);
    name = name.substr(0, name.find('\0'));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

// A CSV field as RFC 4180 quotes it.
std::string csv(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string q = "\"";
    for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// One difference the test made: a field of an old record changed, a record dropped, a record
// added, each with the record numbers it has in either file.
struct Made {
    std::string change;  // "changed", "removed", "added"
    std::string match;   // "name" or "position" for a change
    std::optional<int> old_record, new_record;
    std::string name;
    std::string field, was, now;
};

class BatchDiff : public ::testing::Test {
  protected:
    void SetUp() override {
        // Users of names of their own over several blocks of the comparison, three of one
        // name, and one with no name; the last two are matched by position.
        for (std::uint32_t i = 0; i < kUsers; ++i) {
            UserRecord u = tools::sample_user(7, i);
            const std::string name = "U" + std::to_string(i) + " " + trimmed_name(u);
            tools::put_field(u.user_name, sizeof u.user_name, name);
            old_users.push_back(u);
        }
        for (const int namesake : {4100, 4200, 4300})
            tools::put_field(old_users[static_cast<std::size_t>(namesake)].user_name,
                             sizeof old_users[0].user_name, "SAME NAME");
        tools::put_field(old_users[40].user_name, sizeof old_users[40].user_name, "");
        const int shared = 4200;  // the second of the three
        level_user = 8000;
        city_user = 30;
        removed_user = 5000;
        moved_user = 100;

        // Today's file: the board packed the file (the removed user gone, everybody after moves
        // up), moved one user to the end, and a user signed up.
        std::vector<int> order;  // old record of each new record, -1 for the new user
        for (int i = 0; i < static_cast<int>(kUsers); ++i) {
            if (i != removed_user && i != moved_user) order.push_back(i);
        }
        order.push_back(moved_user);
        order.push_back(-1);
        const auto new_number = [&](int old_record) {
            for (int n = 0; n < static_cast<int>(order.size()); ++n) {
                if (order[static_cast<std::size_t>(n)] == old_record) return n;
            }
            return -1;
        };
        for (const int o : order) {
            if (o >= 0) {
                new_users.push_back(old_users[static_cast<std::size_t>(o)]);
            } else {
                UserRecord added = tools::sample_user(7, 9999);
                tools::put_field(added.user_name, sizeof added.user_name, "ZELDA NEWCOMER");
                new_users.push_back(added);
            }
        }
        const auto changed = [&](int o, const char* match, const char* field, std::string was,
                                 std::string now) {
            made.push_back({"changed", match, o, new_number(o),
                            trimmed_name(old_users[static_cast<std::size_t>(o)]), field, was, now});
            return &new_users[static_cast<std::size_t>(new_number(o))];
        };
        UserRecord& leveled = old_users[static_cast<std::size_t>(level_user)];
        const std::uint8_t level = leveled.security_level == 255 ? 1 : 255;
        changed(level_user, "name", "security_level", std::to_string(leveled.security_level),
                std::to_string(level))
            ->security_level = level;
        const std::string city = "Nome, \"AK\"";
        std::string old_city(old_users[static_cast<std::size_t>(city_user)].city, 24);
        old_city = old_city.substr(0, old_city.find_last_not_of(' ') + 1);
        tools::put_field(changed(city_user, "name", "city", csv(old_city), csv(city))->city, 24,
                         city);
        const std::int16_t times = old_users[static_cast<std::size_t>(shared)].times_on;
        changed(shared, "position", "times_on", std::to_string(times), std::to_string(times + 1000))
            ->times_on = static_cast<std::int16_t>(times + 1000);
        changed(40, "position", "upload_count", std::to_string(old_users[40].upload_count), "12345")
            ->upload_count = 12345;
        made.push_back({"removed", "", removed_user, std::nullopt,
                        trimmed_name(old_users[static_cast<std::size_t>(removed_user)]), "", "",
                        ""});
        made.push_back({"added", "", std::nullopt, static_cast<int>(order.size()) - 1,
                        "ZELDA NEWCOMER", "", "", ""});
        old_file = dir.write("old", test::user_file_bytes(old_users));
        new_file = dir.write("new", test::user_file_bytes(new_users));
    }

    // The CSV the changes stand for: removed and changed users in the old file's order, the
    // added ones after them.
    std::string expected_csv(const std::vector<Made>& changes) const {
        std::vector<Made> sorted = changes;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Made& a, const Made& b) {
            const int ka = a.old_record ? *a.old_record : 1 << 20;
            const int kb = b.old_record ? *b.old_record : 1 << 20;
            return ka < kb;
        });
        std::string out = "change,matched,old_record,new_record,user_name,field,old,new\r\n";
        const auto number = [](const std::optional<int>& n) {
            return n ? std::to_string(*n) : std::string();
        };
        for (const Made& m : sorted) {
            out += m.change + "," + m.match + "," + number(m.old_record) + "," +
                   number(m.new_record) + "," + csv(m.name) + "," + m.field + "," + m.was + "," +
                   m.now + "\r\n";
        }
        return out;
    }

    static constexpr std::uint32_t kUsers = 9000;
    test::TempDir dir;
    std::vector<UserRecord> old_users, new_users;
    std::vector<Made> made;
    int level_user = -1, city_user = -1, removed_user = -1, moved_user = -1;
    std::string old_file, new_file;
};

TEST_F(BatchDiff, ReportsWhatWasChangedAddedAndRemoved) {
    const test::BatchResult r = test::run_batch({"--diff", "--format=csv", old_file, new_file});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, expected_csv(made));
    EXPECT_EQ(r.err, "");
    // The same from standard input.
    const test::BatchResult piped = test::run_batch_input({"--diff", "--format=csv", old_file, "-"},
                                                          test::read_file(new_file), 4000);
    EXPECT_EQ(piped.status, 1) << piped.err;
    EXPECT_EQ(piped.out, r.out);
    // The same to a file.
    const std::string report = dir.file("changes.csv");
    EXPECT_EQ(test::run_batch({"--diff", "--format=csv", "--output=" + report, old_file, new_file})
                  .status,
              1);
    EXPECT_EQ(test::read_file(report), r.out);
    // Both files are as they were.
    EXPECT_EQ(test::read_file(old_file), test::user_file_bytes(old_users));
    EXPECT_EQ(test::read_file(new_file), test::user_file_bytes(new_users));
}

TEST_F(BatchDiff, SelectionsAndFieldsLimitWhatIsComparedAndShown) {
    std::vector<Made> levels;
    for (const Made& m : made) {
        if (m.field == "security_level" || m.field.empty()) levels.push_back(m);
    }
    const test::BatchResult fields =
        test::run_batch({"--diff", "--format=csv", "--fields=security_level", old_file, new_file});
    EXPECT_EQ(fields.status, 1);
    EXPECT_EQ(fields.out, expected_csv(levels));
    // A selection: the user is compared when either record passes.
    std::vector<Made> zelda;
    for (const Made& m : made) {
        if (m.name == "ZELDA NEWCOMER") zelda.push_back(m);
    }
    const test::BatchResult named =
        test::run_batch({"--diff", "--format=csv", "--name=^ZELDA", old_file, new_file});
    EXPECT_EQ(named.out, expected_csv(zelda));
    // The record number is compared only when asked for: the moved user shows then.
    const test::BatchResult records =
        test::run_batch({"--diff", "--format=csv", "--fields=record",
                         "--name=^" + trimmed_name(old_users[static_cast<std::size_t>(moved_user)]),
                         old_file, new_file});
    EXPECT_EQ(records.status, 1);
    EXPECT_NE(records.out.find(",record," + std::to_string(moved_user) + "," +
                               std::to_string(new_users.size() - 2) + "\r\n"),
              std::string::npos)
        << records.out;
}

TEST_F(BatchDiff, TextAndJsonSayTheSame) {
    const Made& m = made[0];  // the level change
    const std::string o = std::to_string(*m.old_record), n = std::to_string(*m.new_record);
    const test::BatchResult text = test::run_batch({"--diff", old_file, new_file});
    EXPECT_EQ(text.status, 1);
    const std::string moved = o == n ? o : o + " -> " + n;
    EXPECT_NE(
        text.out.find("changed record " + moved + " \"" + m.name +
                      "\" (matched by name)\n  security_level: " + m.was + " -> " + m.now + "\n"),
        std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("added record " + std::to_string(new_users.size() - 1) +
                            " \"ZELDA NEWCOMER\"\n"),
              std::string::npos);
    const test::BatchResult json = test::run_batch({"--diff", "--format=json", old_file, new_file});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("{\"change\":\"changed\",\"matched\":\"name\",\"old_record\":" + o +
                            ",\"new_record\":" + n + ",\"user_name\":\"" + m.name +
                            "\",\"fields\":{\"security_level\":{\"old\":" + m.was +
                            ",\"new\":" + m.now + "}}}\n"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"change\":\"removed\",\"old_record\":" +
                            std::to_string(removed_user) + ",\"user_name\":\""),
              std::string::npos);
}

TEST_F(BatchDiff, StatusIsZeroForTheSameOneForDifferencesTwoForTrouble) {
    // A file and a copy of it whose padding differs only where no field is: the same.
    std::vector<UserRecord> padded = old_users;
    for (UserRecord& u : padded) reinterpret_cast<char*>(&u)[300] ^= 0x55;
    const std::string copy = dir.write("copy", test::user_file_bytes(padded));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // a piece of the message
    } cases[] = {
        {{"--diff", old_file, old_file}, 0, ""},
        {{"--diff", old_file, copy}, 0, ""},
        {{"--diff", "--level=256", old_file, new_file}, 2, "Level must be 0 to 255"},
        {{"--diff", old_file, new_file}, 1, ""},
        {{"--diff", old_file, dir.file("missing")}, 2, "cannot open user file"},
        {{"--diff", old_file}, 2, "--diff needs two user files, OLD and NEW"},
        {{"--diff", old_file, new_file, copy}, 2, "'" + copy + "' is one too many"},
        {{"--diff", "-", "-"}, 2, "only one of the two user files can be standard input"},
        {{"--diff", "--output=" + new_file, old_file, new_file}, 2, "--output names one of"},
        {{"--diff", "--output=" + old_file, old_file, new_file}, 2, "--output names one of"},
        {{"--diff", "--count", old_file, new_file}, 2, "only one of --list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(test::args_line(c.args));
        const test::BatchResult r = test::run_batch(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.out, "");
        }
        if (!c.err.empty()) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
    }
    // Standard output opened on either file (">> new") is refused before a byte is written.
    for (const std::string& file : {old_file, new_file}) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const test::BatchResult r = test::run_batch({"--diff", old_file, new_file}, fd);
        ::close(fd);
        EXPECT_EQ(r.status, 2) << file;
        EXPECT_NE(r.err.find("standard output is the user file"), std::string::npos) << r.err;
    }
    EXPECT_EQ(test::read_file(old_file), test::user_file_bytes(old_users));
    EXPECT_EQ(test::read_file(new_file), test::user_file_bytes(new_users));
}

// A name is matched up to a zero byte and without its padding blanks, whatever the bytes after
// them, and every byte before them counts: the first user of either file is the same user only
// when the two names agree so.
TEST(BatchDiffNames, MatchUpToAZeroByteWithoutTheirPaddingBlanks) {
    // The 25 bytes of a name field: the text, then the rest of the field in pad.
    const auto field = [](const std::string& text, char pad) {
        std::string f = text.substr(0, 25);
        f.resize(25, pad);
        return f;
    };
    const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // the whole field, no end
    const struct {
        std::string old_name, new_name;
        const char* match;  // "name", "position" (both blank), or null: not the same user
    } cases[] = {
        {field("JOHN SMITH", ' '), field("JOHN SMITH", '\0'), "name"},
        {field("JOHN SMITH", ' '), field(std::string("JOHN SMITH\0GARBAGE", 18), ' '), "name"},
        {field("JOHN SMITH", ' '), field(std::string("JOHN SMITH  \0ZZ", 15), 'Q'), "name"},
        {full, full, "name"},
        {field("ABCDEFGH", ' '), field("ABCDEFGH", '\0'), "name"},
        {field("ABCDEFGHIJKLMNOP", ' '), field("ABCDEFGHIJKLMNOP", '\0'), "name"},
        {field("ABCDEFGHIJKLMNOPQRSTUVWX", ' '), field("ABCDEFGHIJKLMNOPQRSTUVWX", '\0'), "name"},
        {field("\xC9\xCD\xBB \x80\xFF", ' '), field("\xC9\xCD\xBB \x80\xFF", '\0'), "name"},
        {field("", ' '), field("", '\0'), "position"},
        {field("", ' '), field(std::string("\0JUNK", 5), ' '), "position"},
        {full, field("ABCDEFGHIJKLMNOPQRSTUVWX", ' '), nullptr},
        {field("ABCDEFGH", ' '), field("ABCDEFGHI", ' '), nullptr},
        {field("JOHN SMITH", ' '), field("JOHN  SMITH", ' '), nullptr},
        {field("JOHN SMITH", ' '), field("  JOHN SMITH", ' '), nullptr},
        {field("JOHN SMITH", ' '), field("JOHN\tSMITH", ' '), nullptr},
        {field("JOHN SMITH", ' '), field("JOHN SMITH", ' ').substr(0, 24) + "Z", nullptr},
        {field("", ' '), field("", ' ').substr(0, 24) + "Z", nullptr},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.old_name) + " / " +
                     ::testing::PrintToString(c.new_name));
        UserRecord a = tools::sample_user(3, 1);
        UserRecord b = a;
        std::memcpy(a.user_name, c.old_name.data(), sizeof a.user_name);
        std::memcpy(b.user_name, c.new_name.data(), sizeof b.user_name);
        b.security_level = static_cast<std::uint8_t>(a.security_level + 1);
        // A second user, unchanged, of a name of its own.
        UserRecord other = tools::sample_user(3, 2);
        tools::put_field(other.user_name, sizeof other.user_name, "SOMEBODY ELSE");
        const test::BatchResult r =
            test::run_batch({"--diff", "--fields=security_level",
                             dir.write("old", test::user_file_bytes({a, other})),
                             dir.write("new", test::user_file_bytes({b, other}))});
        EXPECT_EQ(r.status, 1) << r.err;
        if (c.match != nullptr) {
            EXPECT_NE(r.out.find("(matched by " + std::string(c.match) + ")"), std::string::npos)
                << r.out;
            EXPECT_EQ(r.out.find("removed"), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.out.find("removed record 0"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("added record 0"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("changed"), std::string::npos) << r.out;
        }
    }
}

}  // namespace
}  // namespace mirtal
