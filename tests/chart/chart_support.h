#pragma once

// Reading charts back: the text of each page as poppler's pdftotext gives
// it in drawing order, which is the order the chart lists its rows in.

#include <string>
#include <vector>

namespace quintar::test {

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs a program to its end; status -1 when it could not run or crashed.
// `environment` changes the inherited one: "NAME=value" sets, "NAME" removes.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment = {});

// The UTF-8 lines of each page of a PDF, in drawing order.
std::vector<std::vector<std::string>> PdfPages(const std::string& pdf);

// The lines each page begins with: the title; the date, the page's range
// and its number; the footer.
inline constexpr std::size_t HeaderLines = 3;

// The pairs "FROM TO" of a key-blank chart, all pages in order: every line
// after a page's header lines that is not a column head.
std::vector<std::string> ChartPairs(const std::vector<std::vector<std::string>>& pages, const std::string& columnHead);

} // namespace quintar::test
