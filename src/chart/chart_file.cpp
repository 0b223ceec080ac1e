#include "chart/chart_file.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quintar::chart {

namespace {

constexpr int PdfResolution = 600;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

WriteResult Painted(const ChartResult& painted)
{
    WriteResult result;
    result.pages = painted.pages;
    if (painted.cancelled)
        result.status = WriteStatus::Cancelled;
    else if (painted.pages == 0)
        result.status = WriteStatus::NothingToPrint;
    return result;
}

ChartResult PaintPdf(QIODevice& out, const QPageLayout& layout, const PdfPainter& paint)
{
    QPdfWriter writer(&out);
    writer.setPageLayout(layout);
    writer.setResolution(PdfResolution);
    return paint(writer);
}

// Standard output: a pipe cannot hold back a cancelled chart, so what was
// written stays written; the status says it is not whole.
WriteResult WriteToStandardOutput(const QPageLayout& layout, const PdfPainter& paint)
{
    QFile out;
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return { WriteStatus::CannotWrite, 0, out.errorString() };
    WriteResult result = Painted(PaintPdf(out, layout, paint));
    if (result.status == WriteStatus::Written && (!out.flush() || out.error() != QFileDevice::NoError))
        return { WriteStatus::CannotWrite, result.pages, out.errorString() };
    return result;
}

} // namespace

void SetChartMetadata(QPdfWriter& writer, const ChartRequest& request)
{
    writer.setTitle(ChartDocumentTitle(request));
    writer.setCreator(ChartCreator(request));
}

QString ChartCreator(const ChartRequest& request)
{
    return request.version.isEmpty() ? QStringLiteral("Quintar II") : QStringLiteral("Quintar II ") + request.version;
}

WriteResult WriteChartPdf(const QString& path, const QPageLayout& layout, const ChartStores& stores,
    const ChartRequest& request, const ChartProgress& progress, const ChartReading& reading)
{
    return WritePdf(path, layout, [&](QPdfWriter& writer) {
        SetChartMetadata(writer, request);
        return PaintChart(writer, stores, request, progress, {}, reading);
    });
}

WriteResult WritePdf(const QString& path, const QPageLayout& layout, const PdfPainter& paint)
{
    if (path == QLatin1String(StandardOutputName))
        return WriteToStandardOutput(layout, paint);

    WriteResult result;
    // A symbolic link is written through: the chart replaces its target, the
    // link stays (a link to a missing file makes that file).
    QString target = path;
    for (int hops = 0; QFileInfo(target).isSymLink(); ++hops) {
        if (hops == 40) {
            result.status = WriteStatus::CannotWrite;
            result.error = SystemError(ELOOP);
            return result;
        }
        target = QFileInfo(target).symLinkTarget();
    }
    // The rename at the end would put a file in the place of a device, a
    // pipe or a folder of that name.
    const QFileInfo existing(target);
    if (existing.exists() && !existing.isFile()) {
        result.status = WriteStatus::CannotWrite;
        result.error = existing.isDir() ? SystemError(EISDIR) : QStringLiteral("not an ordinary file");
        return result;
    }
    // An existing file keeps its permissions; a new one gets what the umask leaves.
    mode_t mode = 0;
    struct stat status { };
    if (::stat(QFile::encodeName(target).constData(), &status) == 0) {
        mode = status.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Beside the target, so the rename at the end is one step on one file system.
    QTemporaryFile file(target + QStringLiteral(".XXXXXX.part"));
    if (!file.open()) {
        result.status = WriteStatus::CannotWrite;
        result.error = file.errorString();
        return result;
    }
    result = Painted(PaintPdf(file, layout, paint)); // a throw removes the temporary file
    if (result.status != WriteStatus::Written)
        return result;
    // The writer may have closed the file; what it wrote must all be on disk.
    if ((file.isOpen() && !file.flush()) || file.error() != QFileDevice::NoError) {
        result.status = WriteStatus::CannotWrite;
        result.error = file.errorString();
        return result;
    }
    if (::chmod(QFile::encodeName(file.fileName()).constData(), mode) != 0
        || std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        result.status = WriteStatus::CannotWrite;
        result.error = SystemError(errno);
        return result;
    }
    file.setAutoRemove(false);
    return result;
}

} // namespace quintar::chart
