// The help file's categories by the numbers its sections carry: what a screen, menu item or
// field makes current, so that F1 shows its page.
#pragma once

#include <cstdint>

namespace mirtal {

enum HelpCategory : std::uint16_t {
    kHelpNone = 0,
    kHelpGeneral = 1,
    kHelpViewRecords = 2,
    kHelpListRecords = 3,
    kHelpRecordBrowser = 4,
    kHelpFileView = 5,
    kHelpFileViewer = 6,
    kHelpListingFileName = 7,
    kHelpProtocolBreakdown = 8,
    kHelpUsageBreakdown = 9,
    kHelpSecurityLevels = 10,
    kHelpStatistics = 11,
    kHelpNameSearch = 12,
    kHelpSelectionLimits = 13,
    kHelpLastOnDate = 14,
    kHelpLastDirDate = 15,
    kHelpByteTotals = 16,
    kHelpTransferCounts = 17,
    kHelpExpirationDate = 18,
    kHelpHotKeys = 19,
    kHelpEditingKeys = 20,
    kHelpUsingHelp = 21,
    kHelpNamePatterns = 22,
    kHelpProtocolChoice = 23,
    kHelpRecordFields = 24,
    kHelpActivity = 25,
};

}  // namespace mirtal
