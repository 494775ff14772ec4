// mkhelp OUT.hlp SOURCE.txt...
//
// Compiles the readable help sources into the help file the program reads. A source is plain
// text, one help line per source line:
//
//   @category 4 Record Browser     begins category 4, named "Record Browser" (at most 29 chars)
//   @page                          ends a page; the next lines begin a new one
//   @# any words                   a comment
//   @@...                          a text line beginning with one "@"
//
// Every other line is help text. ^Name^ marks a cross-reference to the category of that name
// (shown without its carets); ^^ shows one caret. Blank lines at the top and bottom of a page are
// dropped. The compiler refuses what the help window could not show: more than 16 lines on a
// page, a line wider than 61 columns, tabs and control characters, an unclosed reference, more
// than 30 references on a page, a reference to a name no category has, a line that the reader
// would take for a page or category end.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ui/help/help_file.h"

namespace {

using mirtal::HelpCategoryText;

struct SourceLine {
    std::string file;
    int number = 0;
    std::string text;
};

struct Category {
    HelpCategoryText text;
    SourceLine where;
    // Source places of each page's lines, parallel to text.pages.
    std::vector<std::vector<SourceLine>> lines;
};

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class Compiler {
  public:
    bool read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << path << ": cannot open\n";
            return false;
        }
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            take({path, number, line});
        }
        close_page();
        return true;
    }

    // Checks everything that needs the whole set of categories; true when nothing was wrong.
    bool check() {
        std::map<std::string, const Category*> names;
        std::map<int, const Category*> numbers;
        for (const auto& c : categories_) {
            if (!names.emplace(upper(c.text.name), &c).second) {
                error(c.where, "category name \"" + c.text.name + "\" used twice");
            }
            if (!numbers.emplace(c.text.number, &c).second) {
                error(c.where, "category number " + std::to_string(c.text.number) + " used twice");
            }
            if (c.text.pages.empty()) error(c.where, "category has no text");
        }
        for (const auto& c : categories_) {
            for (const auto& page : c.lines) {
                if (static_cast<int>(page.size()) > mirtal::kHelpPageLines) {
                    error(page[mirtal::kHelpPageLines],
                          "page longer than " + std::to_string(mirtal::kHelpPageLines) + " lines");
                }
                int references = 0;
                for (const auto& line : page) {
                    for (const auto& piece : mirtal::help_line_pieces(line.text)) {
                        if (!piece.reference) continue;
                        ++references;
                        if (names.find(upper(piece.text)) == names.end()) {
                            error(line, "reference to unknown category \"" + piece.text + "\"");
                        }
                    }
                }
                if (references > mirtal::kHelpMaxReferences) {
                    error(page.front(), "page with more than " +
                                            std::to_string(mirtal::kHelpMaxReferences) +
                                            " references");
                }
            }
        }
        return errors_ == 0;
    }

    std::vector<HelpCategoryText> result() const {
        std::vector<HelpCategoryText> out;
        for (const auto& c : categories_) out.push_back(c.text);
        std::sort(out.begin(), out.end(),
                  [](const auto& a, const auto& b) { return a.number < b.number; });
        return out;
    }

    int errors() const { return errors_; }

  private:
    void error(const SourceLine& where, const std::string& message) {
        std::cerr << where.file << ":" << where.number << ": " << message << "\n";
        ++errors_;
    }

    void take(const SourceLine& line) {
        const std::string& t = line.text;
        if (t.rfind("@#", 0) == 0) return;
        if (t.rfind("@category", 0) == 0) {
            close_page();
            begin_category(line);
            return;
        }
        if (t == "@page") {
            if (categories_.empty()) {
                error(line, "@page before the first @category");
                return;
            }
            close_page();
            return;
        }
        if (!t.empty() && t[0] == '@' && t.rfind("@@", 0) != 0) {
            error(line, "unknown directive");
            return;
        }
        SourceLine text = line;
        if (t.rfind("@@", 0) == 0) text.text.erase(0, 1);
        if (categories_.empty()) {
            if (!text.text.empty()) error(line, "text before the first @category");
            return;
        }
        check_line(text);
        page_.push_back(text);
    }

    void begin_category(const SourceLine& line) {
        std::istringstream words(line.text.substr(9));
        long number = 0;
        std::string name;
        if (!(words >> number)) {
            error(line, "@category needs a number and a name");
            return;
        }
        std::getline(words, name);
        const auto first = name.find_first_not_of(' ');
        name = first == std::string::npos ? "" : name.substr(first);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (number < 1 || number > 0xFFFF) error(line, "category number out of range");
        if (name.empty()) error(line, "category without a name");
        if (name.size() > mirtal::kHelpNameMax) error(line, "category name longer than 29");
        if (name.find('^') != std::string::npos) error(line, "caret in a category name");
        Category c;
        c.text.number = static_cast<std::uint16_t>(number);
        c.text.name = name;
        c.where = line;
        categories_.push_back(std::move(c));
    }

    void check_line(const SourceLine& line) {
        const std::string& t = line.text;
        for (unsigned char c : t) {
            if (c < 32 || c == 127) {
                error(line, "tab or control character in help text");
                break;
            }
        }
        if (mirtal::help_marker(t, 'P') || mirtal::help_marker(t, 'E')) {
            error(line, "text line would read as a page or category end");
        }
        // The line feed must come within the reader's line limit.
        if (t.size() + 1 > mirtal::kHelpLineLimit) error(line, "source line too long");
        if (mirtal::help_line_width(t) > mirtal::kHelpLineWidth) {
            error(line, "line wider than " + std::to_string(mirtal::kHelpLineWidth) + " columns");
        }
        int carets = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] != '^') continue;
            if (i + 1 < t.size() && t[i + 1] == '^') {
                ++i;
                continue;
            }
            ++carets;
        }
        if (carets % 2 != 0) error(line, "cross-reference not closed on its line");
    }

    void close_page() {
        while (!page_.empty() && page_.front().text.find_first_not_of(' ') == std::string::npos) {
            page_.erase(page_.begin());
        }
        while (!page_.empty() && page_.back().text.find_first_not_of(' ') == std::string::npos) {
            page_.pop_back();
        }
        if (categories_.empty() || page_.empty()) {
            page_.clear();
            return;
        }
        Category& c = categories_.back();
        std::vector<std::string> texts;
        for (const auto& line : page_) texts.push_back(line.text);
        c.text.pages.push_back(std::move(texts));
        c.lines.push_back(std::move(page_));
        page_.clear();
    }

    std::vector<Category> categories_;
    std::vector<SourceLine> page_;
    int errors_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: mkhelp OUT.hlp SOURCE.txt...\n";
        return 2;
    }
    Compiler compiler;
    bool opened = true;
    for (int i = 2; i < argc; ++i) opened = compiler.read(argv[i]) && opened;
    if (!opened || !compiler.check()) {
        std::cerr << "mkhelp: " << compiler.errors() << " error(s); " << argv[1]
                  << " not written\n";
        return 1;
    }
    const std::string image = mirtal::help_file_image(compiler.result());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::cerr << "mkhelp: cannot write " << argv[1] << "\n";
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
