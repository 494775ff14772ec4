#include "ui/pick/file_pick.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/key_codes.h"
#include "support/reset.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "ui/screen/keyboard.h"
#include "ui/screen/window.h"

namespace mirtal {
namespace {

namespace fs = std::filesystem;

constexpr KeyCode kSnap = kKeyF2;
std::function<void()> on_snap;

KeyCode ch(char c) {
    return platform::key_for_char(static_cast<unsigned char>(c));
}

class FilePickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        backend_ = &test::reset_program_state();
        on_snap = [this] {
            lists_.push_back(shown());
            titles_.push_back(title());
        };
        hotkey_set(
            kSnap, [] { on_snap(); }, 0);
        root_ = fs::canonical(dir_.path()).string();
        dir_.write("b.txt", "b");
        dir_.write("A.txt", "a");
        dir_.write("c.dat", "c");
        fs::create_directories(dir_.file("sub/deeper"));
        fs::create_directory(dir_.file("Zdir"));
        fs::create_directory(dir_.file("empty"));
        dir_.write("sub/inner.TXT", "i");
    }

    // The names in the list window of File View (rows 10-20, columns 10-65), row by row.
    static std::vector<std::string> shown() {
        std::vector<std::string> names;
        for (int r = 11; r <= 19; ++r) {
            std::istringstream in(test::screen_text(r, 11, 54));
            for (std::string w; in >> w;) names.push_back(w);
        }
        return names;
    }
    static std::string title() {
        std::string t = test::screen_text(10, 11, 54);
        const std::size_t a = t.find(' '), b = t.rfind(' ');
        return a == std::string::npos ? "" : t.substr(a, b - a + 1);
    }
    const char* pick(std::initializer_list<KeyCode> keys, const char* pattern = "*.*") {
        backend_->script_keys(keys);
        return file_pick({10, 10, 20, 65, 0, 0x1B, 0x13, 0x71}, 1, pattern, nullptr);
    }

    platform::HeadlessBackend* backend_ = nullptr;
    test::TempDir dir_;
    std::string root_;
    std::vector<std::vector<std::string>> lists_;
    std::vector<std::string> titles_;
};

TEST_F(FilePickTest, SortedByBytesWithParentAndSelfAndWalksTheTree) {
    test::ScopedChdir in(dir_.path());
    // 's' finds "sub/"; in sub, the self entry lists sub again; the parent goes back up.
    const char* path = pick({kSnap, ch('s'), kKeyEnter, kSnap, kKeyRight, kKeyEnter, kSnap,
                             kKeyHome, kKeyEnter, kSnap, ch('b'), kKeyEnter});
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(window_error, 0);
    EXPECT_EQ(std::string(path), root_ + "/b.txt");
    EXPECT_EQ(platform::current_directory(), root_);
    const std::vector<std::string> top = {"../",   "./",    "A.txt",  "Zdir/",
                                          "b.txt", "c.dat", "empty/", "sub/"};
    const std::vector<std::string> sub = {"../", "./", "deeper/", "inner.TXT"};
    ASSERT_EQ(lists_.size(), 4u);
    EXPECT_EQ(lists_[0], top);
    EXPECT_EQ(lists_[1], sub);
    EXPECT_EQ(lists_[2], sub);
    EXPECT_EQ(lists_[3], top);
    EXPECT_EQ(titles_[0], " " + root_ + "/*.* ");
    EXPECT_EQ(titles_[1], " " + root_ + "/sub/*.* ");
}

TEST_F(FilePickTest, EscAfterSeveralChangesPutsTheDirectoryBack) {
    test::ScopedChdir in(dir_.file("sub"));
    const auto before = test::screen_cells();
    EXPECT_EQ(pick({kKeyHome, kKeyEnter, ch('z'), kKeyEnter, kKeyHome, kKeyEnter, ch('s'),
                    kKeyEnter, ch('d'), kKeyEnter, kSnap, kKeyEsc}),
              nullptr);
    EXPECT_EQ(window_error, 1);
    EXPECT_EQ(platform::current_directory(), root_ + "/sub");
    EXPECT_EQ(test::screen_cells(), before);
    ASSERT_EQ(titles_.size(), 1u);
    EXPECT_EQ(titles_[0], " " + root_ + "/sub/deeper/*.* ");
    EXPECT_EQ(lists_[0], (std::vector<std::string>{"../", "./"}));  // dirs only, no file: fine
}

TEST_F(FilePickTest, PatternsWithADirectoryPartAndPatternsThatMatchNothing) {
    test::ScopedChdir in(dir_.file("empty"));
    const std::string pattern = root_ + "/sub/*.txt";
    const char* path = pick({kSnap, ch('i'), kKeyEnter}, pattern.c_str());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), root_ + "/sub/inner.TXT");
    EXPECT_EQ(lists_[0], (std::vector<std::string>{"../", "./", "deeper/", "inner.TXT"}));
    EXPECT_EQ(titles_[0], " " + root_ + "/sub/*.txt ");
    EXPECT_EQ(platform::current_directory(), root_ + "/empty");

    // No file of the first directory matches: nothing is shown, even with subdirectories.
    const auto before = test::screen_cells();
    EXPECT_EQ(pick({}, "*.none"), nullptr);
    EXPECT_EQ(window_error, kPickNoMatch);
    EXPECT_EQ(pick({}, (root_ + "/*.none").c_str()), nullptr);
    EXPECT_EQ(window_error, kPickNoMatch);
    EXPECT_EQ(pick({}, (root_ + "/missing/*.*").c_str()), nullptr);
    EXPECT_EQ(window_error, kPickNoDirectory);
    EXPECT_EQ(test::screen_cells(), before);
    EXPECT_EQ(platform::current_directory(), root_ + "/empty");

    // A leading '/' lists the root.
    EXPECT_EQ(pick({kSnap, kKeyEsc}, "/*.*"), nullptr);
    EXPECT_EQ(titles_.back(), " /*.* ");
    EXPECT_EQ(platform::current_directory(), root_ + "/empty");
}

TEST_F(FilePickTest, LongNamesAreShortenedKeepingTheirEndAndShowWholeUnderTheBar) {
    test::ScopedChdir in(dir_.path());
    const std::string long_name = "long-" + std::string(70, 'n') + ".txt";
    dir_.write(long_name, "x");
    std::string bottom;
    on_snap = [&] {
        lists_.push_back(shown());
        bottom = test::screen_text(20, 10, 56);
    };
    const char* path = pick({ch('l'), kSnap, kKeyEnter});
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), root_ + "/" + long_name);
    ASSERT_EQ(lists_.size(), 1u);
    // Few names: the column is the list's width, 54; the start, '~' and the end.
    const std::string shortened = long_name.substr(0, 26) + "~" + long_name.substr(79 - 27);
    EXPECT_NE(std::find(lists_[0].begin(), lists_[0].end(), shortened), lists_[0].end());
    // The whole name (cut from the left where the frame is too short) on the bottom frame.
    EXPECT_NE(bottom.find(" ..." + long_name.substr(79 - 47) + " "), std::string::npos) << bottom;
    EXPECT_EQ(file_pick_shown_name("abcdef/", 5), "ab~f/");
    EXPECT_EQ(file_pick_shown_name("abcdef", 5), "ab~ef");
    EXPECT_EQ(file_pick_shown_name("abcde", 5), "abcde");
}

TEST_F(FilePickTest, ALongNameAmongShortOnesKeepsTheColumns) {
    test::ScopedChdir in(dir_.path());
    for (int i = 0; i < 150; ++i) dir_.write("F" + std::to_string(1000 + i) + ".TXT", "");
    const std::string long_name = "A-bulletin-with-a-very-long-name.TXT";  // 36 characters
    dir_.write(long_name, "x");
    std::vector<std::string> bottom;
    std::string first_row;
    on_snap = [&] {
        bottom.push_back(test::screen_text(20, 10, 56));
        first_row = test::screen_text(11, 11, 54);
    };
    const char* path = pick({kSnap, ch('a'), kSnap, kKeyEnter});
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), root_ + "/" + long_name);
    ASSERT_EQ(bottom.size(), 2u);
    // Nine names in ten have 9 characters: four columns, each 11 wide (the widest that keeps
    // them), where the long name alone would leave one.
    std::istringstream row(first_row);
    std::vector<std::string> names;
    for (std::string w; row >> w;) names.push_back(w);
    EXPECT_EQ(names, (std::vector<std::string>{"../", "./", "A-bul~e.TXT", "A.txt"})) << first_row;
    EXPECT_EQ(bottom[0].find("A-bulletin"), std::string::npos) << bottom[0];  // not on the bar
    EXPECT_NE(bottom[1].find(" " + long_name + " "), std::string::npos) << bottom[1];
    EXPECT_EQ(file_pick_column_width({8, 8, 8, 8, 8, 8, 8, 8, 8, 36}, 54, 1), 8);
    EXPECT_EQ(file_pick_column_width({8, 8, 8, 8, 8, 8, 8, 8, 8, 36}, 54, 10), 36);  // one page
    EXPECT_EQ(file_pick_column_width({12, 12, 12, 12, 12, 12, 14}, 54, 1), 14);  // 3 columns still
}

TEST_F(FilePickTest, TenThousandEntriesAllListedWhatMemoryCannotHoldIsCounted) {
    test::ScopedChdir in(dir_.path());
    for (int i = 0; i < 10000; ++i) dir_.write("f" + std::to_string(i) + ".txt", "");
    std::vector<std::string> entries;
    DirectoryListing listing = file_pick_list_directory("*.*", true, entries);
    ASSERT_EQ(listing.code, kWinOk);
    EXPECT_EQ(entries.size(), 10008u);
    EXPECT_EQ(listing.not_shown, 0);
    for (const char* d : {"../", "./", "Zdir/", "empty/", "sub/", "A.txt", "f9999.txt"}) {
        EXPECT_NE(std::find(entries.begin(), entries.end(), d), entries.end()) << d;
    }
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    // End reaches the last of them ("sub/"); the one before it is the last file.
    const char* path = pick({kKeyEnd, kKeyLeft, kKeyEnter});
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(entries[entries.size() - 2], "f9999.txt");
    EXPECT_EQ(std::string(path), root_ + "/f9999.txt");

    // Memory for 100 entries only: the rest are counted, and the picker says how many.
    file_pick_state().entry_room = 100;
    listing = file_pick_list_directory("*.*", true, entries);
    ASSERT_EQ(listing.code, kWinOk);
    EXPECT_EQ(entries.size(), 100u);
    EXPECT_EQ(listing.not_shown, 9908);
    std::string box;
    on_snap = [&] { box = test::screen_dump(); };
    path = pick({kSnap, kKeyEnter, kKeyEsc});
    EXPECT_EQ(path, nullptr);
    EXPECT_NE(box.find("9908 entries not shown: out of memory"), std::string::npos) << box;
    EXPECT_TRUE(backend_->script_done());

    // Ordinary files only: a pipe is not offered (opening it would wait for a writer).
    ASSERT_EQ(::mkfifo(dir_.file("pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(file_pick_list_directory("p*.*", true, entries).code, kPickNoMatch);
}

TEST_F(FilePickTest, UnreadableDirectoryStillOffersTheWayBack) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    test::ScopedChdir in(dir_.path());
    ASSERT_EQ(::chmod(dir_.file("Zdir").c_str(), 0111), 0);
    const char* path = pick({ch('z'), kKeyEnter, kSnap, kKeyEnter, ch('c'), kKeyEnter});
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(lists_[0], (std::vector<std::string>{"../"}));
    EXPECT_EQ(std::string(path), root_ + "/c.dat");
}

TEST_F(FilePickTest, Utf8NamesShowTheirCharactersAndDeepTitlesKeepTheirEnd) {
    // A directory deep enough that its path does not fit the title.
    std::string deep = "deep";
    for (int i = 0; i < 6; ++i) deep += "/level-" + std::to_string(i) + "-of-the-tree";
    fs::create_directories(dir_.file(deep));
    dir_.write(deep + "/caf\xC3\xA9 \xE2\x82\xAC.txt", "x");
    dir_.write(deep + "/cp437 \x82.txt", "x");
    test::ScopedChdir in(dir_.file(deep));
    std::string frame;
    on_snap = [&] {
        lists_.push_back(shown());
        titles_.push_back(title());
        frame = test::screen_text(10, 10, 56);
    };
    const char* path = pick({kSnap, ch('c'), kKeyEnter});
    ASSERT_NE(path, nullptr);
    // The path returned is the file system's name, byte for byte.
    EXPECT_EQ(std::string(path), root_ + "/" + deep + "/caf\xC3\xA9 \xE2\x82\xAC.txt");
    ASSERT_EQ(lists_.size(), 1u);
    const std::vector<std::string> want = {"../", "./", "caf\x82", "?.txt", "cp437", "\x82.txt"};
    EXPECT_EQ(lists_[0], want);  // (split at the blanks by the test)
    // 54 columns between the corners: the path in at most 50, a blank either side, centred.
    const std::string title = " .../level-4-of-the-tree/level-5-of-the-tree/*.* ";
    EXPECT_EQ(titles_[0], title);
    EXPECT_EQ(frame, "\xDA" + std::string(3, '\xC4') + title + std::string(2, '\xC4') + "\xBF");
}

TEST_F(FilePickTest, ADirectoryThatCannotBeEnteredKeepsThePickerOpen) {
    test::ScopedChdir in(dir_.path());
    // The directory goes away while it is listed; choosing it then fails.
    static std::string gone;
    gone = dir_.file("Zdir");
    static std::string box;
    hotkey_set(
        kKeyF3, [] { fs::remove(gone); }, 0);
    hotkey_set(
        kKeyF4, [] { box = test::screen_dump(); }, 0);
    const char* path =
        pick({kKeyF3, ch('z'), kKeyEnter, kKeyF4, kKeyEnter, kSnap, ch('b'), kKeyEnter});
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), root_ + "/b.txt");
    EXPECT_NE(box.find("[ Error ]"), std::string::npos) << box;
    EXPECT_NE(box.find("Zdir: No such file or directory"), std::string::npos) << box;
    // The list of the same directory again, without the directory that went.
    ASSERT_EQ(lists_.size(), 1u);
    EXPECT_EQ(lists_[0],
              (std::vector<std::string>{"../", "./", "A.txt", "b.txt", "c.dat", "empty/", "sub/"}));
    EXPECT_EQ(platform::current_directory(), root_);
}

}  // namespace
}  // namespace mirtal
