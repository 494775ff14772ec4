#include "records/record_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/digit_grouping.h"
#include "base/whole_number.h"
#include "records/byte_total.h"

namespace mirtal {

char* byte_total_text(const std::uint8_t* mbf, char* out) {
    char* const end = put_mbf_whole_number(out, mbf, MinusZero::kept);
    // The sign stands before the digits, which alone are grouped.
    const bool sign = *out == '-';
    return group_thousands_end(out + sign, static_cast<std::size_t>(end - out) - sign);
}

namespace {

// The text fields of a record, where a line-feed byte is data like any other.
void blank_line_feeds(UserRecord& r) {
    auto blank = [](char* field, std::size_t n) { std::replace(field, field + n, '\n', ' '); };
    blank(r.user_name, sizeof r.user_name);
    blank(r.city, sizeof r.city);
    blank(r.password, sizeof r.password);
    blank(r.data_phone, sizeof r.data_phone);
    blank(r.home_phone, sizeof r.home_phone);
    blank(r.last_on_date, sizeof r.last_on_date);
    blank(r.last_on_time, sizeof r.last_on_time);
    blank(&r.expert_flag, 1);
    blank(&r.protocol, 1);
    blank(r.dir_date, sizeof r.dir_date);
    blank(r.user_comment, sizeof r.user_comment);
    blank(r.sysop_comment, sizeof r.sysop_comment);
    blank(r.expiration_date, sizeof r.expiration_date);
    blank(&r.delete_flag, 1);
}

// The pieces the lines are made of, written straight at the output position. With crlf set,
// every newline, those in the record's own bytes included, becomes CR LF.
struct LineWriter {
    char* p;
    bool crlf;

    void text(const char* s, std::size_t n) {
        std::memcpy(p, s, n);
        p += n;
    }
    // Bytes from the record, which may hold newlines of their own. The fields are short: a
    // plain loop costs less than the calls of the library's string routines.
    void record_text(const char* s, std::size_t n) {
        if (!crlf) return text(s, n);
        for (std::size_t i = 0; i < n; ++i) {
            if (s[i] == '\n') *p++ = '\r';
            *p++ = s[i];
        }
    }
    static std::size_t length(const char* s, std::size_t most) {
        std::size_t n = 0;
        while (n < most && s[n] != '\0') ++n;
        return n;
    }
    template <std::size_t N>
    void literal(const char (&s)[N]) {
        text(s, N - 1);
    }
    void blanks(std::size_t n) {
        std::memset(p, ' ', n);
        p += n;
    }
    // A string padded to width, on the left (right-aligned) or on the right.
    void right(const char* s, std::size_t n, std::size_t width) {
        if (n < width) blanks(width - n);
        record_text(s, n);
    }
    void left(const char* s, std::size_t n, std::size_t width) {
        record_text(s, n);
        if (n < width) blanks(width - n);
    }
    // A fixed-width field as "%s" takes it: up to its first zero byte.
    // Most fields hold neither a zero byte nor a newline: eight bytes are tested at a time, and
    // such a field is copied whole. Every load is a whole word of the field (the last one
    // overlapping the one before): a word put together from a few bytes first stalled the
    // formatter on every field.
    template <std::size_t N>
    static bool plain(const char (&f)[N]) {
        static_assert(N >= 4, "a field of fewer bytes has no word to test");
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        constexpr std::uint64_t newlines = ones * '\n';
        std::uint64_t special = 0;
        const auto test = [&special](std::uint64_t v) {
            const std::uint64_t nl = v ^ newlines;
            special |= ((v - ones) & ~v) | ((nl - ones) & ~nl);
        };
        const auto word = [&f](std::size_t at) {
            std::uint64_t v;
            std::memcpy(&v, f + at, 8);
            return v;
        };
        if constexpr (N >= 8) {
            for (std::size_t at = 0; at + 8 <= N; at += 8) test(word(at));
            if constexpr (N % 8 != 0) test(word(N - 8));
        } else {
            // Four bytes from each end, which meet or overlap in the middle.
            std::uint32_t head, tail;
            std::memcpy(&head, f, 4);
            std::memcpy(&tail, f + N - 4, 4);
            test(head | std::uint64_t{tail} << 32);
        }
        return (special & highs) == 0;
    }
    template <std::size_t N>
    void field(const char (&f)[N]) {
        if (plain(f)) return text(f, N);
        record_text(f, length(f, N));
    }
    template <std::size_t N>
    void field_right(const char (&f)[N], std::size_t width) {
        if (plain(f)) {
            if (N < width) blanks(width - N);
            return text(f, N);
        }
        right(f, length(f, N), width);
    }
    template <std::size_t N>
    void field_left(const char (&f)[N], std::size_t width) {
        if (plain(f)) {
            text(f, N);
            if (N < width) blanks(width - N);
            return;
        }
        left(f, length(f, N), width);
    }
    // Text the program made (digits, signs and commas), which holds no newline, padded on the
    // left to width.
    void made_right(const char* s, std::size_t n, std::size_t width) {
        if (n < width) blanks(width - n);
        text(s, n);
    }
    void number(int value, std::size_t width, bool left_aligned = false) {
        char digits[32];  // put_int may write 8 bytes past the digits
        const std::size_t n = static_cast<std::size_t>(put_int(digits, value) - digits);
        if (!left_aligned) return made_right(digits, n, width);
        text(digits, n);
        if (n < width) blanks(width - n);
    }
    void character(char c) { record_text(&c, 1); }
    // A stored date shown as MM/DD/YY; one that holds neither a zero byte nor a newline (any
    // real date) is written straight at the output position, its terminator written over by
    // what follows.
    void date(const char (&stored)[6]) {
        if (plain(stored)) {
            date_to_display(stored, p);
            p += 8;
            return;
        }
        char shown[9];
        date_to_display(stored, shown);
        record_text(shown, length(shown, 8));
    }
    // A line of area bits after its 10-character label (without the line end).
    void areas(const char* label, const std::uint8_t* set) {
        text(label, 10);
        area_set_text(set, p);  // its terminator is written over by what follows
        p += 40;
    }
    // A transfer count and its byte total after the 11-character label.
    void transfers(const char* label, std::int16_t count, const std::uint8_t* mbf) {
        char shown[64];
        const char* const end = byte_total_text(mbf, shown);
        text(label, 11);
        number(count, 3);
        literal("                    Bytes    : ");
        made_right(shown, static_cast<std::size_t>(end - shown), 10);
        end_line();
    }
    void end_line() {
        if (crlf) *p++ = '\r';
        *p++ = '\n';
    }
};

}  // namespace

namespace {

// Who the user is: name, password (shown on the screen only), city, level and telephones.
void identity_lines(LineWriter& w, const UserRecord& r, bool to_screen) {
    w.literal("Name: ");
    w.field_right(r.user_name, 25);
    w.literal("   PW       : ");
    if (to_screen)
        w.field_left(r.password, 12);
    else
        w.literal("************");
    w.end_line();
    w.literal("City: ");
    w.field_right(r.city, 24);
    w.literal("    Level    : ");
    w.number(r.security_level, 3, true);
    w.end_line();
    w.literal("Home #   : ");
    w.field(r.home_phone);
    w.literal("          Data #   : ");
    w.field(r.data_phone);
    w.end_line();
}

// When and how the user calls: times on, dates, protocol, flags and transfers.
void activity_lines(LineWriter& w, const UserRecord& r) {
    w.literal("Times On : ");
    w.number(r.times_on, 4);
    w.literal("                   Delete   : ");
    w.character(r.delete_flag);
    w.end_line();
    w.literal("Last Date: ");
    w.date(r.last_on_date);
    w.literal("               Last Time: ");
    w.field(r.last_on_time);
    w.end_line();
    w.literal("Exp. Date: ");
    w.date(r.expiration_date);
    w.literal("               Dir Date : ");
    w.date(r.dir_date);
    w.end_line();
    w.literal("Protocol :   ");
    w.character(r.protocol);
    w.literal("                    Expert   : ");
    w.character(r.expert_flag);
    w.end_line();
    w.transfers("Downloads: ", r.download_count, r.download_bytes);
    w.transfers("Uploads  : ", r.upload_count, r.upload_bytes);
}

// The comments, and the message base areas under their ruler.
void comment_and_area_lines(LineWriter& w, const UserRecord& r) {
    w.literal("User Com.: ");
    w.field(r.user_comment);
    w.end_line();
    w.literal("SysOp    : ");
    w.field(r.sysop_comment);
    w.end_line();
    w.literal("Message Base Areas:");
    w.end_line();
    w.literal("                    1         2         3");
    w.end_line();
    w.literal("          M123456789012345678901234567890123456789");
    w.end_line();
    w.areas("MB Areas: ", r.message_areas);
    w.end_line();
    w.areas("MB Scan : ", r.scan_areas);
    w.end_line();
    w.areas("Expired : ", r.expired_areas);
}

}  // namespace

char* user_record_format(char* out, const UserRecord& r, bool to_screen, bool crlf) {
    LineWriter w{out, crlf};
    identity_lines(w, r, to_screen);
    activity_lines(w, r);
    comment_and_area_lines(w, r);
    if (!to_screen) {
        w.end_line();
        w.end_line();
    }
    return w.p;
}

std::string user_record_text(const UserRecord& r, bool to_screen) {
    char text[kUserRecordTextMax];
    return std::string(text, user_record_format(text, r, to_screen));
}

std::string user_record_layout(const UserRecord& r, const std::string& text, bool to_screen) {
    // 17 lines, the last without a newline on the screen and followed by an empty one in a file.
    const std::ptrdiff_t line_ends = to_screen ? 16 : 18;
    if (std::count(text.begin(), text.end(), '\n') == line_ends) return text;
    UserRecord blanked = r;
    blank_line_feeds(blanked);
    char layout[kUserRecordTextMax];
    char* const end = user_record_format(layout, blanked, to_screen, false);
    if (static_cast<std::size_t>(end - layout) != text.size()) return text;
    return std::string(layout, end);
}

}  // namespace mirtal
