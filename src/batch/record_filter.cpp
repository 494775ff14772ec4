/*
 * Turns each selection criterion into a closure appended to one list of tests, which matches()
 * runs in the order they were added, stopping at the first that fails. Limits and criteria are
 * captured by value; only the name test points at an object the filter owns. With no test added,
 * every record passes.
 */
#include "batch/record_filter.h"

#include <array>
#include <cstring>

namespace mirtal {

RecordFilter::~RecordFilter() {
    for (auto& list : names_) expression_list_free(list);
}

void RecordFilter::add_names(std::unique_ptr<StoredExpression> list) {
    // Built from the list while `list` still holds it; the move below leaves that pointer null.
    auto matcher = std::make_unique<NameListMatcher>(list.get());
    // std::function needs a copyable closure, so the test captures a plain pointer; the matcher
    // stays at its heap address when the vectors grow or the filter is moved.
    const NameListMatcher* m = matcher.get();
    names_.push_back(std::move(list));
    matchers_.push_back(std::move(matcher));
    tests_.push_back([m](const UserRecord& r) { return m->matches(r); });
}

void RecordFilter::add_protocol(char criterion) {
    tests_.push_back([criterion](const UserRecord& r) { return protocol_matches(r, criterion); });
}

void RecordFilter::add_stored_protocol(char stored) {
    tests_.push_back([stored](const UserRecord& r) { return r.protocol == stored; });
}

void RecordFilter::add_level(std::uint8_t level) {
    tests_.push_back([level](const UserRecord& r) { return level_matches(r, level); });
}

void RecordFilter::add_times_on(std::int32_t lower, std::int32_t upper) {
    tests_.push_back(
        [lower, upper](const UserRecord& r) { return times_on_in_limits(r, lower, upper); });
}

void RecordFilter::add_count(CountKind kind, std::int32_t lower, std::int32_t upper) {
    tests_.push_back([kind, lower, upper](const UserRecord& r) {
        return count_in_limits(r, kind, lower, upper);
    });
}

void RecordFilter::add_bytes(CountKind kind, double lower, double upper) {
    tests_.push_back([kind, lower, upper](const UserRecord& r) {
        return bytes_in_limits(r, kind, lower, upper);
    });
}

void RecordFilter::add_dates(DateKind kind, const char* first, const char* last) {
    // Seven zeroed bytes: a text such as 991231 fills the first six, and the last stays the
    // terminator strncpy would not write.
    std::array<char, 7> a{}, b{};
    std::strncpy(a.data(), first, 6);
    std::strncpy(b.data(), last, 6);
    tests_.push_back([kind, a, b](const UserRecord& r) {
        return date_in_limits(r, kind, a[0] ? a.data() : nullptr, b[0] ? b.data() : nullptr);
    });
}

}  // namespace mirtal
