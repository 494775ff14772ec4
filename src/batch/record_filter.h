// The selections of a command-line report: each criterion as one of the screen selections tests
// it, all of them combined with AND, as nested selections narrow the set on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "records/name_patterns.h"
#include "records/selection_criteria.h"

namespace mirtal {

class RecordFilter {
  public:
    RecordFilter() = default;
    RecordFilter(RecordFilter&&) = default;
    RecordFilter& operator=(RecordFilter&&) = default;
    ~RecordFilter();

    // The name patterns, already compiled into the list (which the filter keeps).
    void add_names(std::unique_ptr<StoredExpression> list);
    void add_protocol(char criterion);
    // The stored protocol byte is exactly this one.
    void add_stored_protocol(char stored);
    void add_level(std::uint8_t level);
    void add_times_on(std::int32_t lower, std::int32_t upper);
    void add_count(CountKind kind, std::int32_t lower, std::int32_t upper);
    void add_bytes(CountKind kind, double lower, double upper);
    // Stored YYMMDD texts; an empty one leaves that side open.
    void add_dates(DateKind kind, const char* first, const char* last);

    bool empty() const { return tests_.empty(); }
    bool matches(const UserRecord& record) const {
        for (const auto& test : tests_) {
            if (!test(record)) return false;
        }
        return true;
    }

  private:
    std::vector<std::function<bool(const UserRecord&)>> tests_;
    std::vector<std::unique_ptr<StoredExpression>> names_;
    std::vector<std::unique_ptr<NameListMatcher>> matchers_;
};

}  // namespace mirtal
