#include "chart/chart_file.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quintar::chart {

WriteResult WriteChartPdf(const QString& path, const QPageLayout& layout, const ChartStores& stores,
                          const ChartRequest& request, const ChartProgress& progress)
{
    WriteResult result;
    // The rename at the end would put a file in the place of a device, a
    // pipe or a folder of that name.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        result.status = WriteStatus::CannotWrite;
        result.error = target.isDir() ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                      : QStringLiteral("not an ordinary file");
        return result;
    }
    // Beside the target, so the rename at the end is one step on one file system.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX.part"));
    if (!file.open()) {
        result.status = WriteStatus::CannotWrite;
        result.error = file.errorString();
        return result;
    }
    ChartResult painted;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(layout);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Quintar II"));
        writer.setTitle(QStringLiteral("Quintar II"));
        painted = PaintChart(writer, stores, request, progress); // a throw removes the temporary file
    }
    result.pages = painted.pages;
    if (painted.pages == 0 || painted.cancelled) {
        result.status = painted.pages == 0 ? WriteStatus::NothingToPrint : WriteStatus::Cancelled;
        return result;
    }
    // The writer may have closed the file; what it wrote must all be on disk.
    if (file.isOpen() && !file.flush()) {
        result.status = WriteStatus::CannotWrite;
        result.error = file.errorString();
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.status = WriteStatus::CannotWrite;
        result.error = file.errorString();
        return result;
    }
    // A temporary file is the owner's alone; the chart is a document like any other.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        result.status = WriteStatus::CannotWrite;
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    file.setAutoRemove(false);
    return result;
}

} // namespace quintar::chart
