/*
 * Runs helper programs for the chart tests and reads a written chart PDF back as text. RunProgram
 * starts a process with the inherited environment changed as asked, waits up to two minutes and
 * returns the exit code with the captured output. PdfPages runs pdftotext through RunProgram and
 * splits its output into pages of non-empty lines. ChartPairs then drops each page's header lines
 * and its column-head lines, leaving only the data rows of all pages in order.
 */
#include "chart/chart_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <sstream>

namespace quintar::test {

ProgramRun RunProgram(
    const std::string& program, const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    QStringList args;
    for (const std::string& a : arguments)
        args << QString::fromStdString(a);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const std::string& e : environment) {
        // The split is at the first '=', so "A=b=c" sets A to "b=c"; an entry with no '=' at all
        // removes that name.
        const auto eq = e.find('=');
        if (eq == std::string::npos)
            env.remove(QString::fromStdString(e));
        else
            env.insert(QString::fromStdString(e.substr(0, eq)), QString::fromStdString(e.substr(eq + 1)));
    }
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(program), args);
    // Closing stdin lets a program that reads input see end of file at once instead of waiting
    // until the timeout.
    process.closeWriteChannel();
    // Failing to start, running past 120000 ms or crashing all report status -1, together with
    // whatever output could still be read.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return { -1, process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString() };
    return { process.exitCode(), process.readAllStandardOutput().toStdString(),
        process.readAllStandardError().toStdString() };
}

std::vector<std::vector<std::string>> PdfPages(const std::string& pdf)
{
    // "-raw" keeps the text in content-stream order, and "-" sends it to stdout so the run
    // captures it.
    const ProgramRun run = RunProgram("pdftotext", { "-raw", "-enc", "UTF-8", pdf, "-" });
    if (run.status != 0)
        throw std::runtime_error("pdftotext failed on " + pdf + ": " + run.err);
    std::vector<std::vector<std::string>> pages;
    std::stringstream all(run.out);
    std::string page;
    // pdftotext ends each page with a form feed, so the piece after the last one holds no lines.
    // Pages without text are dropped, so indices count only pages that have text.
    while (std::getline(all, page, '\f')) {
        std::vector<std::string> lines;
        std::stringstream text(page);
        // Dropping blank lines keeps the first HeaderLines entries of a page equal to its header.
        for (std::string line; std::getline(text, line);)
            if (!line.empty())
                lines.push_back(line);
        if (!lines.empty())
            pages.push_back(lines);
    }
    return pages;
}

std::vector<std::string> ChartPairs(const std::vector<std::vector<std::string>>& pages, const std::string& columnHead)
{
    std::vector<std::string> pairs;
    for (const auto& lines : pages)
        for (std::size_t i = HeaderLines; i < lines.size(); ++i)
            if (lines[i] != columnHead)
                pairs.push_back(lines[i]);
    return pairs;
}

} // namespace quintar::test
