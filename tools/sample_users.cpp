/*
 * Makes fictional user records that can be made again at will, and writes them one after another
 * to a file. sample_user seeds one generator per record and passes it by reference to the small
 * helpers, which draw from it in turn, while put_field and double_to_mbf turn the results into
 * stored bytes. The order and number of draws are therefore part of the output: one draw added,
 * removed or moved changes the rest of that record, though not other records.
 */
#include "sample_users.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace mirtal::tools {

// For 10.0, frexp gives 0.625 and exp2 4, so the mantissa is 0.25 * 2^55 = 2^53. That leaves 0x20
// in byte 6, zeros below it and 4 - 1 + 129 = 0x84 in byte 7; -10.0 differs only in byte 6, 0xA0.
void double_to_mbf(double value, std::uint8_t* out) {
    std::memset(out, 0, 8);
    // Zero has no leading 1 bit to leave out: the formula below would give a mantissa of -1 *
    // 2^55, which does not fit an unsigned integer.
    if (value == 0.0) return;
    const bool negative = value < 0;
    int exp2 = 0;
    const double fraction = std::frexp(std::fabs(value), &exp2);  // in [0.5, 1)
    // value = 1.m * 2^(exp2 - 1); the stored exponent has a bias of 129.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction * 2.0 - 1.0, 55));
    for (int i = 0; i < 7; ++i) out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    // The mantissa is below 2^55, so the top bit of byte 6 is free to hold the sign.
    out[6] = static_cast<std::uint8_t>((out[6] & 0x7F) | (negative ? 0x80 : 0));
    out[7] = static_cast<std::uint8_t>(exp2 - 1 + 129);
}

void put_field(char* field, std::size_t width, const std::string& text) {
    std::memset(field, ' ', width);
    // Text longer than the field is cut at width, so the neighbouring field is not touched.
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

namespace {
const char* const kFirst[] = {"John", "Mary",  "Dave", "Susan", "Bob",   "Linda", "Mike", "Karen",
                              "Tom",  "Nancy", "Bill", "Carol", "Jim",   "Sandy", "Rick", "Diane",
                              "Al",   "Beth",  "Ed",   "Joyce", "Frank", "Gail",  "Hank", "Irene"};
const char* const kLast[] = {"Smith",
                             "Jones",
                             "Miller",
                             "Davis",
                             "Garcia",
                             "Wilson",
                             "Moore",
                             "Taylor",
                             "Anderson",
                             "Thomas",
                             "Jackson",
                             "White",
                             "Harris",
                             "Martin",
                             "Thompson",
                             "O'Brien",
                             "Van Dyke",
                             "McAllister",
                             "Schwarzenegger-Long",
                             "Li",
                             "Ng",
                             "Kowalski",
                             "Baker",
                             "Price"};
const char* const kCity[] = {"Springfield, IL", "Austin, TX", "Portland, OR", "Tampa, FL",
                             "Boise, ID",       "Dayton, OH", "Reno, NV",     "Fargo, ND",
                             "Mobile, AL",      "Salem, MA",  "Tucson, AZ",   "Duluth, MN",
                             "Erie, PA",        "Provo, UT"};
const char* const kComment[] = {"",
                                "Likes the file areas",
                                "Sysop's brother",
                                "New user",
                                "Asked for more time",
                                "Runs a BBS too",
                                "Pays dues yearly",
                                "Uploads shareware",
                                "Ham radio operator",
                                "Student"};
const char kProtocols[] = "ACFGKOWXYZNZZXYzx? \x01";

template <typename T, std::size_t N>
const T& pick(std::mt19937& rng, const T (&table)[N]) {
    // N comes from the table itself, so adding an entry changes what an existing seed picks.
    return table[rng() % N];
}

// Gives exactly six characters, year, month, day, on every path, as the callers copy six bytes
// without checking. Days stop at 28 so that they exist in every month.
std::string date_text(std::mt19937& rng) {
    char buf[16];
    const unsigned roll = rng() % 100;
    if (roll < 3) return "      ";  // never set
    if (roll < 5) return "000101";  // year 00
    if (roll < 6) return "991231";
    // Each draw in a statement of its own: the order of a call's arguments is the compiler's.
    const unsigned day = 1 + static_cast<unsigned>(rng() % 28);
    const unsigned month = 1 + static_cast<unsigned>(rng() % 12);
    const unsigned year = 80 + static_cast<unsigned>(rng() % 20);
    std::snprintf(buf, sizeof buf, "%02u%02u%02u", year, month, day);
    return buf;
}

// About 4% are -1 and 11% are a plain 0; the rest run from 0 to max inclusive, so max must fit 16
// signed bits.
std::int16_t count(std::mt19937& rng, int max) {
    const unsigned roll = rng() % 100;
    if (roll < 4) return -1;  // FF FF
    if (roll < 15) return 0;
    return static_cast<std::int16_t>(rng() % static_cast<unsigned>(max + 1));
}

double byte_total(std::mt19937& rng) {
    const unsigned roll = rng() % 100;
    if (roll < 10) return 0.0;
    if (roll < 12) return 1e11;
    // Mostly what a board sees, from a few bytes to a few gigabytes; now and then far more.
    const double magnitude = std::pow(10.0, static_cast<double>(rng() % (roll < 20 ? 11 : 9)));
    // With a magnitude of 1000 and a draw of 2500 this is 1000 * 3.5 = 3500. The floor keeps the
    // total a whole number, which the MBF form holds exactly.
    return std::floor(magnitude * (1.0 + static_cast<double>(rng() % 9000) / 1000.0));
}
}  // namespace

UserRecord sample_user(std::uint32_t seed, std::uint32_t number) {
    // The product wraps at 32 bits. Within one seed each number gives a different generator seed,
    // so a record can be made without those before it.
    std::mt19937 rng(seed * 2654435761u + number);
    UserRecord r;
    std::memset(&r, 0, sizeof r);
    // Boards keep names in capitals, as the name search expects them.
    // The draws in the order the generator has always made them (the last name first), so every
    // sample file stays the same whatever the compiler.
    const char* const last = pick(rng, kLast);
    const char* const first = pick(rng, kFirst);
    std::string name = std::string(first) + " " + last;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    put_field(r.user_name, sizeof r.user_name, name);
    put_field(r.city, sizeof r.city, pick(rng, kCity));
    char buf[32];
    std::snprintf(buf, sizeof buf, "pw%06u", static_cast<unsigned>(rng() % 1000000));
    put_field(r.password, sizeof r.password, buf);
    // Both fields take their width from data_phone, because the loop variable is only a pointer
    // and has lost the array size.
    for (char* phone : {r.data_phone, r.home_phone}) {
        const unsigned line = static_cast<unsigned>(rng() % 10000);
        const unsigned exchange = static_cast<unsigned>(rng() % 1000);
        const unsigned area = 200 + static_cast<unsigned>(rng() % 800);
        std::snprintf(buf, sizeof buf, "%03u-%03u-%04u", area, exchange, line);
        put_field(phone, sizeof r.data_phone, buf);
    }
    std::memcpy(r.last_on_date, date_text(rng).data(), 6);
    const unsigned minute = static_cast<unsigned>(rng() % 60);
    const unsigned hour = static_cast<unsigned>(rng() % 24);
    std::snprintf(buf, sizeof buf, "%02u:%02u", hour, minute);
    std::memcpy(r.last_on_time, buf, 5);
    r.expert_flag = (rng() % 3 == 0) ? 'Y' : 'N';
    // The minus one keeps the string's terminator out of the draw. Repeated letters weight it: 'Z'
    // fills three of the twenty places.
    r.protocol = kProtocols[rng() % (sizeof kProtocols - 1)];
    std::memcpy(r.dir_date, date_text(rng).data(), 6);
    const unsigned level_roll = rng() % 10;
    r.security_level =
        static_cast<std::uint8_t>(level_roll < 6 ? (level_roll + 1) * 10 : rng() % 256);
    r.times_on = count(rng, rng() % 4 == 0 ? 2000 : 200);
    r.upload_count = count(rng, 300);
    r.download_count = count(rng, 900);
    put_field(r.user_comment, sizeof r.user_comment, pick(rng, kComment));
    put_field(r.sysop_comment, sizeof r.sysop_comment, rng() % 4 == 0 ? "Verified by phone" : "");
    std::memcpy(r.expiration_date, date_text(rng).data(), 6);
    for (int i = 0; i < 5; ++i) {
        r.message_areas[i] = static_cast<std::uint8_t>(rng());
        // The mask keeps the scanned areas a subset of the message areas: 1100 with a draw of 0110
        // leaves 0100.
        r.scan_areas[i] = static_cast<std::uint8_t>(r.message_areas[i] & rng());
        r.expired_areas[i] = static_cast<std::uint8_t>(rng() % 8 == 0 ? rng() : 0);
    }
    // Setting a bit after the loop only widens message_areas, so scan_areas stays within it.
    r.message_areas[0] |= 1;  // everybody has the main board
    double_to_mbf(byte_total(rng), r.download_bytes);
    double_to_mbf(byte_total(rng), r.upload_bytes);
    r.delete_flag = (rng() % 20 == 0) ? 'D' : ' ';
    return r;
}

bool write_sample_user_file(const std::string& path, std::uint32_t count, std::uint32_t seed) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (std::uint32_t i = 0; i < count && ok; ++i) {
        const UserRecord r = sample_user(seed, i);
        ok = std::fwrite(&r, sizeof r, 1, f) == 1;
    }
    // fclose comes first so that the file is closed even after a failed write, and because
    // buffered data may fail only when flushed here. A failure leaves the partial file in place.
    return std::fclose(f) == 0 && ok;
}

}  // namespace mirtal::tools
